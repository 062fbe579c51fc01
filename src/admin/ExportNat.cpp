/*
 * Implements the export-nat admin command, which writes the NAT export for a range of serology
 * dates to one file. Options are read into strings, then checked: any stray positional argument, a
 * missing option, a badly written date or a bad period gives exit 2 before the database is opened.
 * The window's messages are redirected for the run and restored afterwards. An optional --user
 * must exist in USUARIOS, and its stored name becomes the operator; gsmnat::exporta then decides
 * between 0 and 1.
 */
#include "ExportNat.h"
#include "Console.h"
#include "MensagensNaSaida.h"

#include "core/DataModule.h"
#include "db/Query.h"
#include "reports/ExportaGsmNat.h"

#include <iostream>

namespace {

// a period longer than this is a typing error, not a day's work
constexpr int kMaxDias = 366;

int usage()
{
    std::cerr << "uso: cruorix-admin export-nat --from DD/MM/AAAA --to DD/MM/AAAA --database CAMINHO --out ARQUIVO "
                 "[--user NOME]\n"
                 "  grava num arquivo a exportação NAT das datas de sorologia de --from a --to (no máximo "
              << kMaxDias
              << " dias);\n"
                 "  --user: o usuário nomeado como operador no cabeçalho (padrão: nenhum)\n"
                 "  saída 0: gravado; 1: nada a exportar ou falhou, nenhum arquivo deixado; 2: argumentos errados"
              << std::endl;
    return 2;
}

QDate leData(const QString &v)
{
    return QDate::fromString(v, QStringLiteral("dd/MM/yyyy"));
}

} // namespace

int runExportNatCommand(const QStringList &args)
{
    QString de, ate, database, out, user, extra;
    // guarda(x) builds an option handler that stores the value in x and always accepts it, so
    // every option simply records its last value.
    const auto guarda = [](QString &onde) { return [&onde](const QString &v) { onde = v; return true; }; };
    const bool lido = leOpcoes(args,
                             {{QStringLiteral("--from"), guarda(de)},
                              {QStringLiteral("--to"), guarda(ate)},
                              {QStringLiteral("--database"), guarda(database)},
                              {QStringLiteral("--out"), guarda(out)},
                              {QStringLiteral("--user"), guarda(user)}},
                             extra);
    if (!lido || !extra.isEmpty() || database.isEmpty() || out.isEmpty() || de.isEmpty() || ate.isEmpty())
        return usage();
    const QDate d1 = leData(de), d2 = leData(ate);
    if (!d1.isValid() || !d2.isValid()) {
        // Names the date that failed: if d1 parsed, the bad one must be --to.
        std::cerr << "as datas são escritas DD/MM/AAAA: " << (d1.isValid() ? ate : de).toStdString() << std::endl;
        return 2;
    }
    // daysTo counts the gap, so 01/01/2024 to 31/12/2024 gives 365 and passes, covering 366
    // calendar days, while one day more is rejected.
    if (d2 < d1 || d1.daysTo(d2) >= kMaxDias) {
        std::cerr << "o período deve ir para a frente e ter no máximo " << kMaxDias << " dias" << std::endl;
        return 2;
    }
    MensagensNaSaida saida;
    MessageService *anterior = setMessageService(&saida);
    int rc = 1;
    try {
        TDM dm;
        abreBancoDoComando(dm, database);
        QString operador;
        bool ok = true;
        if (!user.isEmpty()) {
            db::Query q(dm.Transacao1, QStringLiteral("select USUARIO from USUARIOS where USUARIO = :xUsuario"));
            // The name is uppercased before the lookup, so "coleta" matches COLETA.
            q.bind(QStringLiteral("xUsuario"), user.toUpper()).open();
            if (q.eof()) {
                std::cerr << "usuário não encontrado: " << user.toStdString() << std::endl;
                ok = false;
                rc = 2;
            } else {
                operador = q.value(0).toString();
            }
        }
        if (ok)
            rc = gsmnat::exporta(
                     dm.Transacao1, d1, d2, operador, [&dm] { return dm.DataHoraServidor(); },
                     [&out](const QString &) { return out; })
                ? 0
                : 1;
        // Nothing from this run is committed; the transaction is rolled back whether or not the
        // export succeeded.
        dm.Transacao1.rollback();
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "export-nat falhou: " << e.what() << std::endl;
        DM = nullptr;
        rc = 1;
    }
    setMessageService(anterior);
    return rc;
}
