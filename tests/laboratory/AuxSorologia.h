/*
 * Rows go in through the shared Transacao1 and are committed at once, while every read opens its
 * own short "Leitura" transaction and rolls it back, so a test sees only what is committed. A test
 * usually builds a person with pessoa, then a donation of that person with doacao, then exam
 * lines, stock items and cut-offs against the donation's code. Afterwards campo and linhas read
 * back what the serology left in DOACOES and SOROLOGIARESPOSTA.
 */
#pragma once
// Helpers of the serology tests: rows put straight into the database (the steps before
// serology belong to other windows) and reading back what the serology wrote.
#include "core/DataModule.h"
#include "db/Query.h"

#include <QDate>
#include <QVariantHash>

namespace soro {

// Each parameter is set by name. commitRetaining makes the row committed while keeping Transacao1
// open; without it, valor and linhas would not see the row from their own transactions.
inline void exec(const QString &sql, const QVariantHash &params = {})
{
    db::Query q(DM->Transacao1, sql);
    for (auto i = params.cbegin(); i != params.cend(); ++i)
        q.setParam(i.key(), i.value());
    q.exec();
    DM->Transacao1.commitRetaining();
}

// A value read through a transaction of its own, so only what was committed shows.
inline QVariant valor(const QString &sql, const QVariantHash &params = {})
{
    // The transaction only reads, so a rollback ends it with nothing lost.
    db::Transaction tr(DM->Cruorix, QStringLiteral("Leitura"));
    db::Query q(tr, sql);
    for (auto i = params.cbegin(); i != params.cend(); ++i)
        q.setParam(i.key(), i.value());
    q.open();
    // No row yields a null QVariant, so a missing donation reads as an empty string or 0.
    const QVariant v = q.eof() ? QVariant() : q.value(0);
    q.close();
    tr.rollback();
    return v;
}

// The RG is built from the generated code (code 57 gives "R57"), so each person gets their own RG.
inline int pessoa(const QString &nome)
{
    const int cod = int(DM->GetGenID(QStringLiteral("PACIENTEDOADOR")));
    exec(QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME, RG, DATANASC, SEXO, ENDERECO, BAIRRO, CEP, "
                        "MUNICIPIO, DDD, TELEFONE1, PACIENTE, DOADOR) values (:c, :n, :rg, '1980-05-02', 'Feminino', "
                        "'RUA DAS FLORES, 12', 'CENTRO', '40.000-000', 2, '71', '3333-4444', 'N', 'S')"),
         {{"c", cod}, {"n", nome}, {"rg", QStringLiteral("R%1").arg(cod)}});
    return cod;
}

// A collected donation, typed and fractionated unless a field says otherwise, awaiting serology.
struct Doacao {
    // 0 is not replaced by a generated number here: it goes into NBOLSA as 0.
    int nBolsa = 0;
    // A fixed date keeps the tests apart from the system date.
    QDate data = QDate(2026, 3, 10);
    int motivo = 1;
    QString sColeta = QStringLiteral("L"), sTipagem = QStringLiteral("L"), sFracionamento = QStringLiteral("L");
    QString sSorologia = QStringLiteral("AG"), status = QStringLiteral("AG");
    QString segunda = QStringLiteral("N"), terceira = QStringLiteral("N");
    int soroLib = 0;
    // Empty is stored as null.
    QString ts;
};

inline int doacao(int doador, const Doacao &d)
{
    // The returned code comes from the CAMPANHA generator. Blood group, Rh, DFRACO and HT are
    // fixed in the SQL for every donation.
    const int cod = int(DM->GetGenID(QStringLiteral("CAMPANHA")));
    exec(QStringLiteral(
             "insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, NBOLSA, STRIAGEM, SCOLETA, "
             "STIPAGEM, SFRACIONAMENTO, SSOROLOGIA, STATUS, SEGUNDAAMOSTRA, TERCEIRAAMOSTRA, SOROLIB, GRUPOSANGUINEO, "
             "FATORRH, DFRACO, TESTESOLUBILIDADE, HT) values (:c, :doador, :data, :motivo, :nb, 'L', :col, :tip, :frac, "
             ":sor, :status, :seg, :ter, :lib, 1, 1, 'Negativo', :ts, 42)"),
         {{"c", cod}, {"doador", doador}, {"data", d.data}, {"motivo", d.motivo}, {"nb", d.nBolsa},
          {"col", d.sColeta}, {"tip", d.sTipagem}, {"frac", d.sFracionamento}, {"sor", d.sSorologia},
          {"status", d.status}, {"seg", d.segunda}, {"ter", d.terceira}, {"lib", d.soroLib},
          {"ts", d.ts.isEmpty() ? QVariant() : QVariant(d.ts)}});
    return cod;
}

// One result row for an exam of a sample. The key comes from gen_id inside the SQL, a null
// QVariant leaves VLRDO or VLRCO null, and an empty result is stored as null.
inline void linha(int codDoacao, int exame, int amostra, const QVariant &vlrDO, const QVariant &vlrCO,
                  const QString &resultado)
{
    exec(QStringLiteral("insert into SOROLOGIARESPOSTA (CODSOROLOGIARESPOSTA, CODDOACAO, CODSOROLOGIA, AMOSTRA, VLRDO, "
                        "VLRCO, RESULTADO) values (gen_id(CODSOROLOGIARESPOSTA, 1), :d, :e, :a, :do, :co, :r)"),
         {{"d", codDoacao}, {"e", exame}, {"a", amostra}, {"do", vlrDO}, {"co", vlrCO},
          {"r", resultado.isEmpty() ? QVariant() : QVariant(resultado)}});
}

// Returns the new stock code, taken from the CODESTOQUE generator. The product defaults to 2.
inline int estoque(int codDoacao, const QString &situacao, int produto = 2)
{
    const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
    exec(QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO) values (:c, :d, :p, :s)"),
         {{"c", cod}, {"d", codDoacao}, {"p", produto}, {"s", situacao}});
    return cod;
}

// With "matching (DATA, CODSOROLOGIA)", a second call for the same date and exam changes the value
// instead of adding a row.
inline void cutOff(const QDate &data, int exame, double vlr)
{
    exec(QStringLiteral("update or insert into CUTOFF (CODCUTOFF, DATA, CODSOROLOGIA, VLRCO) "
                        "values (gen_id(CODCUTOFF, 1), :d, :e, :v) matching (DATA, CODSOROLOGIA)"),
         {{"d", data}, {"e", exame}, {"v", vlr}});
}

// Reads through valor, so only committed values show, and a null column comes back as an empty
// string.
inline QString campo(int codDoacao, const QString &coluna)
{
    // the column name comes from the test's own text
    return valor(QStringLiteral("select %1 from DOACOES where CONTROLE = :c").arg(coluna), {{"c", codDoacao}})
        .toString();
}

// "exam:result" of each line of a sample, in exam order.
inline QStringList linhas(int codDoacao, int amostra)
{
    // Exam 3 with result "REAGENTE" gives "3:REAGENTE". A null result gives "3:".
    QStringList out;
    // A transaction of its own, so only committed lines are listed.
    db::Transaction tr(DM->Cruorix, QStringLiteral("Leitura"));
    db::Query q(tr, QStringLiteral("select CODSOROLOGIA, RESULTADO from SOROLOGIARESPOSTA where CODDOACAO = :d "
                                   "and AMOSTRA = :a order by CODSOROLOGIA"));
    q.bind(QStringLiteral("d"), codDoacao).bind(QStringLiteral("a"), amostra);
    for (q.open(); !q.eof(); q.next())
        out << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toString());
    q.close();
    tr.rollback();
    return out;
}

} // namespace soro
