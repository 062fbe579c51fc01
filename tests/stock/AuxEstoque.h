#pragma once
// Helpers of the stock tests: donations typed and released, their units in stock,
// storage equipment and agencies put straight into the database (earlier sectors'
// windows made them), and a second workstation on the same database.
#include "AuxLaboratorio.h"
#include "db/Database.h"
#include "db/Query.h"

#include <QComboBox>
#include <QLineEdit>

namespace est {

using namespace lab;

// A donation passed by every sector, of the given group and Rh, with its bag number.
inline int doacaoApta(int grupo = 4, int rh = 1, int motivo = 1, const QString &nome = QStringLiteral("JOSÉ DA SILVA"))
{
    Bolsa b;
    b.data = DM->DataSistema.addDays(-3);
    b.sTipagem = b.sFracionamento = b.sSorologia = b.status = QStringLiteral("L");
    b.grupo = grupo;
    b.fatorRh = rh;
    b.dFraco = QStringLiteral("Negativo");
    b.anticorpo1 = QStringLiteral("Negativo");
    const int c = bolsa(pessoa(nome), b);
    exec(QStringLiteral("update DOACOES set SOROLIB = 1, CODMOTIVODOACAO = :m where CONTROLE = :c"),
         {{"m", motivo}, {"c", c}});
    return c;
}

struct Unidade {
    int produto = 2;
    QString situacao = QStringLiteral("Liberada");
    int diasValidade = 30;          // from DataSistema; negative: expired
    int liberacao2 = 1;
    int unidade = 1;
    QVariant equipamento;
    QDateTime entrada, saida;
};

inline int unidade(int controle, const Unidade &u = {})
{
    const int cod = int(DM->GetGenID(QStringLiteral("CODESTOQUE")));
    auto t = [](const QDateTime &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    exec(QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, SEQFRACIONA, PESO, VOLUME, "
                        "VALIDADE, LIBERACAO, LIBERACAO2, ID_UND_TRANSF, ID_EQUIPAMENTO_ESTOQUE, ENTRADA_ESTOQUE, "
                        "SAIDA_ESTOQUE) values (:e, :c, :p, :s, 1, 290, 270, :v, 1, :l2, :u, :eq, :en, :sa)"),
         {{"e", cod}, {"c", controle}, {"p", u.produto}, {"s", u.situacao},
          {"v", QDateTime(DM->DataSistema.addDays(u.diasValidade), QTime(23, 59))}, {"l2", u.liberacao2},
          {"u", u.unidade}, {"eq", u.equipamento}, {"en", t(u.entrada)}, {"sa", t(u.saida)}});
    return cod;
}

inline QVariantHash linhaEstoque(int cod)
{
    db::Query q(DM->Transacao1, QStringLiteral("select * from ESTOQUE where CODESTOQUE = :x"));
    q.bind(QStringLiteral("x"), cod).open();
    QVariantHash h;
    for (int i = 0; i < q.fieldCount(); ++i)
        h.insert(q.field(i).name, q.value(i));
    return h;
}

inline int equipamento(const QString &nome, const QString &tipo, int und = 1)
{
    const int id = valor(QStringLiteral("select gen_id(ID_EQUIPAMENTO, 1) from RDB$DATABASE")).toInt();
    exec(QStringLiteral("insert into EQUIPAMENTO_ESTOQUE (ID_EQUIPAMENTO, EQUIPAMENTO, ID_UND_TRANSF, BOLSA_TIPO) "
                        "values (:i, :n, :u, :t)"),
         {{"i", id}, {"n", nome}, {"u", und}, {"t", tipo}});
    return id;
}

inline int agencia(const QString &nome, int und)
{
    const int id = valor(QStringLiteral("select gen_id(CODAGENCIA, 1) from RDB$DATABASE")).toInt();
    exec(QStringLiteral("insert into AGENCIAS (CODAGENCIA, AGENCIA, ID_UND_TRANSF) values (:i, :n, :u)"),
         {{"i", id}, {"n", nome}, {"u", und}});
    return id;
}

inline int conta(const QString &sql, const QVariant &x = QVariant())
{
    return valor(sql, x).toInt();
}

// Another workstation: its own attachment to the same database.
struct OutraEstacao {
    explicit OutraEstacao(const QString &path) : tr(db, QStringLiteral("estacao2"))
    {
        db.connect({path, QStringLiteral("SYSDBA"), QString()});
    }
    db::Database db;
    db::Transaction tr;
};

} // namespace est

namespace est {

// Picks an item of a drop-down list by typing its start, as a user does.
inline void escolhe(QComboBox *combo, const QString &texto)
{
    combo->setFocus();
    QTest::qWait(qApp->keyboardInputInterval() + 50);   // a new keyboard search
    digita(combo, texto);
}

// Types a number over what a field shows.
inline void numero(QLineEdit *e, int n)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::number(n));
}

} // namespace est
