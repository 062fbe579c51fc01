// The lookups that must stay instant on a large database: each one's time beside the size of
// its table and the engine's access plan (which index it uses).
//   bench_buscas DATABASE   (e.g. one made by: cruorix-admin init-db PATH --demo 1000000)
#include "db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace db;

namespace {

qint64 contar(Transaction &tr, const QString &tabela)
{
    Query q(tr, QStringLiteral("select count(*) from %1").arg(tabela)); // fixed table names below
    q.open();
    return q.value(0).toLongLong();
}

struct Busca {
    const char *nome;
    const char *tabela;
    QString sql;
    QString plano;           // for a procedure: the plan of its own main query
    QList<QPair<QString, QVariant>> params;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_buscas DATABASE\n");
        return 2;
    }
    Database d;
    d.connect({QString::fromLocal8Bit(argv[1])});
    Transaction tr(d, QStringLiteral("t"));

    // pick real values from the middle of the data
    Query pick(tr, QStringLiteral("select first 1 skip 1000 NOME, RG from PACIENTEDOADOR where RG is not null"));
    pick.open();
    const QString nome = pick.value(0).toString().left(6), rg = pick.value(1).toString();
    const QString sobrenome = pick.value(0).toString().section(QLatin1Char(' '), -1);
    Query bag(tr, QStringLiteral("select max(NBOLSA) from DOACOES"));
    bag.open();
    const qint64 bolsa = bag.value(0).toLongLong() - 500;

    const QList<Busca> buscas = {
        {"name prefix (first screen)", "PACIENTEDOADOR",
         QStringLiteral("select first 50 CONTROLE, NOME, RG from PACIENTEDOADOR where upper(NOME) starting with :x "
                        "order by upper(NOME)"),
         {}, {{QStringLiteral("x"), nome.toUpper()}}},
        // typed without the accent: the WIN_PTBR collation of NOME finds "JOSÉ ..." through the same index
        {"name prefix JOSE (finds JOSÉ)", "PACIENTEDOADOR",
         QStringLiteral("select first 50 CONTROLE, NOME, RG from PACIENTEDOADOR where upper(NOME) starting with :x "
                        "order by upper(NOME)"),
         {}, {{QStringLiteral("x"), QStringLiteral("JOSE")}}},
        // any part of the name (the person window's surname search): no index can answer it, so the
        // table is read once in storage order and the matches sorted; walking the name index
        // instead (the last line) is quick for a common surname but reads every row at random
        // for a text that matches nobody
        {"any part: common surname", "PACIENTEDOADOR",
         QStringLiteral("select first 50 CONTROLE, NOME, RG from PACIENTEDOADOR where NOME containing :x "
                        "order by upper(NOME) collate WIN_PTBR"),
         {}, {{QStringLiteral("x"), sobrenome}}},
        {"any part: matches nobody", "PACIENTEDOADOR",
         QStringLiteral("select first 50 CONTROLE, NOME, RG from PACIENTEDOADOR where NOME containing :x "
                        "order by upper(NOME) collate WIN_PTBR"),
         {}, {{QStringLiteral("x"), QStringLiteral("QXZW")}}},
        {"any part, by name index: none", "PACIENTEDOADOR",
         QStringLiteral("select first 50 CONTROLE, NOME, RG from PACIENTEDOADOR where NOME containing :x "
                        "order by upper(NOME)"),
         {}, {{QStringLiteral("x"), QStringLiteral("QXZW")}}},
        {"RG", "PACIENTEDOADOR", QStringLiteral("select CONTROLE, NOME from PACIENTEDOADOR where RG = :x"), {},
         {{QStringLiteral("x"), rg}}},
        {"bag number", "DOACOES", QStringLiteral("select CONTROLE, CODDOADOR from DOACOES where NBOLSA = :x"), {},
         {{QStringLiteral("x"), bolsa}}},
        {"Resumo_Estoque('Liberada')", "ESTOQUE",
         QStringLiteral("select * from RESUMO_ESTOQUE('Liberada', '%', '%', '%')"),
         QStringLiteral("select PR.DESCRICAO, D.GRUPOSANGUINEO, D.FATORRH from ESTOQUE E "
                        "join PRODUTOS PR on PR.CODPRODUTO = E.CODPRODUTO join DOACOES D on D.CONTROLE = E.CODDOACAO "
                        "where E.SITUACAO = 'Liberada'"), {}},
    };
    std::printf("%-30s %12s %10s  %s\n", "lookup", "table rows", "ms", "plan");
    for (const Busca &b : buscas) {
        const qint64 linhas = contar(tr, QString::fromLatin1(b.tabela));
        Query q(tr, b.sql);
        for (const auto &p : b.params)
            q.setParam(p.first, p.second);
        const QString plano = b.plano.isEmpty() ? q.plan() : Query(tr, b.plano).plan();
        double melhor = 1e18;
        int n = 0;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            n = 0;
            for (q.open(); !q.eof(); q.next())
                ++n;
            melhor = qMin(melhor, t.nsecsElapsed() / 1e6);
        }
        std::printf("%-30s %12lld %10.2f  %s (%d rows)\n", b.nome, linhas, melhor,
                    qPrintable(plano.simplified()), n);
    }
    return 0;
}
