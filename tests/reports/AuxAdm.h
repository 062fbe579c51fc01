/*
 * Builds test data by direct SQL on DM->Transacao1 and reads it back through the same transaction.
 * Donor and donation codes come from one shared counter, and stock codes come from the CODESTOQUE
 * generator. When no row matches, the readers return a null value, zero or an empty map.
 */
#pragma once
// Helpers of the administration tests: donations in any state put straight into the
// database, their stock units and serology lines, and column reads.
#include "core/DataModule.h"
#include "core/Senha.h"
#include "db/Query.h"
#include "support/Helpers.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace auxadm {

using aux::exec;
using aux::quandoAbrir;

inline QVariant valor(const QString &sql, const QVariantHash &params = {})
{
    db::Query q(DM->Transacao1, sql);
    for (auto i = params.cbegin(); i != params.cend(); ++i)
        q.setParam(i.key(), i.value());
    q.open();
    return q.eof() ? QVariant() : q.value(0);
}

// Shared by doador and doacao, so the first call of either returns 90001 and no code repeats
// within a run. As an inline variable it has a single instance across every file that includes
// this header.
inline int g_proximo = 90000;

inline int doador(const QString &nome)
{
    const int cod = ++g_proximo;
    // RG is derived from the code; for example, code 90001 gives A90001.
    exec(QStringLiteral("insert into PacienteDoador (Controle, RG, Nome, DataNasc, Sexo, Municipio, Paciente, Doador) "
                        "values (:c, :rg, :n, '1980-04-12', 'Feminino', 2, 'N', 'S')"),
         {{"c", cod}, {"rg", QStringLiteral("A%1").arg(cod)}, {"n", nome}});
    return cod;
}

// A donation with the given columns (statuses default to awaiting).
inline int doacao(int codDoador, const QVariantHash &colunas = {})
{
    const int cod = ++g_proximo;
    QVariantHash v {{"CONTROLE", cod}, {"CODDOADOR", codDoador}, {"CODMOTIVODOACAO", 1}, {"CODPACIENTE", 0},
                    {"DATADOACAO", DM->DataSistema}};
    // Caller columns replace the defaults by key, so passing DATADOACAO overrides the system date.
    for (auto i = colunas.cbegin(); i != colunas.cend(); ++i)
        v.insert(i.key(), i.value());
    QStringList nomes, marcas;
    QVariantHash p;
    // Names and markers are built in the same pass over the hash, so each column lines up with its
    // parameter even though the hash's order is arbitrary. For example, SSOROLOGIA becomes the
    // column SSOROLOGIA bound to :SSOROLOGIA.
    for (auto i = v.cbegin(); i != v.cend(); ++i) {
        nomes << i.key();
        marcas << QLatin1Char(':') + i.key();
        p.insert(i.key(), i.value());
    }
    exec(QStringLiteral("insert into Doacoes (%1) values (%2)").arg(nomes.join(u','), marcas.join(u',')), p);
    return cod;
}

inline int unidade(int codDoacao, const QString &situacao, int liberacao = 0, int liberacao2 = 0)
{
    const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
    // Operator 1 is written only for a nonzero release value, and DataLib only when liberacao2 is
    // nonzero; otherwise these columns stay null.
    exec(QStringLiteral("insert into Estoque (CodEstoque, CodDoacao, CodProduto, Situacao, SeqFraciona, Liberacao, "
                        "Op_Liberacao, Liberacao2, Op_Liberacao2, DataLib) values (:c, :d, 1, :s, 1, :l1, :o1, :l2, "
                        ":o2, :dl)"),
         {{"c", cod}, {"d", codDoacao}, {"s", situacao}, {"l1", liberacao},
          {"o1", liberacao ? QVariant(1) : QVariant()}, {"l2", liberacao2},
          {"o2", liberacao2 ? QVariant(1) : QVariant()},
          {"dl", liberacao2 ? QVariant(DM->DataSistema) : QVariant()}});
    return cod;
}

inline void linhaSorologia(int codDoacao, int exame, int amostra)
{
    exec(QStringLiteral("insert into SorologiaResposta (CodDoacao, CodSorologia, Amostra, Resultado) "
                        "values (:d, :e, :a, 'Não Reagente')"),
         {{"d", codDoacao}, {"e", exame}, {"a", amostra}});
}

inline QVariant coluna(int controle, const QString &col)
{
    // The column name is pasted into the SQL text rather than bound, so it must be a plain column
    // name.
    return valor(QStringLiteral("select %1 from Doacoes where Controle = :x").arg(col), {{"x", controle}});
}

inline QVariantMap linha(int controle)
{
    db::Query q(DM->Transacao1, QStringLiteral("select * from Doacoes where Controle = :x"));
    q.bind(QStringLiteral("x"), controle).open();
    QVariantMap m;
    // A missing donation gives an empty map, not an error.
    if (q.eof())
        return m;
    for (int i = 0; i < q.fieldCount(); ++i)
        m.insert(q.field(i).name, q.value(i));
    return m;
}

inline int conta(const QString &sql, int controle)
{
    // The query must bind :x, and a missing row yields 0 through the null value's toInt().
    return valor(sql, {{"x", controle}}).toInt();
}

inline int usuario(const QString &nome, const QString &senha, const QString &permissao)
{
    return aux::criaUsuario(nome, senha, permissao, QStringLiteral("Adm"));
}

// gen_id with step 0 reads NBolsa's current value without advancing it, and rdb$database supplies
// the single row.
inline qint64 geradorBolsa() { return valor(QStringLiteral("select gen_id(NBolsa, 0) from rdb$database")).toLongLong(); }


} // namespace auxadm
