/*
 * Implements the report command, which renders one template into a file. --param may repeat, and
 * its names are lowercased. After the database opens, a name that relatorioDoModelo knows, and
 * that is not one of the two fixed sources, runs through runCatalogReport with the window's own
 * filters. Otherwise the template is loaded into TDMRel and only MotivoRejeicao (the rejection
 * list) or FichaCadastral (one person's record) get data. A signal during drawing deletes the
 * files just written and gives status 128 plus the signal number.
 */
#include "Report.h"
#include "AdminDb.h"
#include "Console.h"
#include "core/Sinais.h"
#include "reportcatalog/ExecutaRelatorio.h"
#include "reports/DataRel.h"

#include <QFile>
#include <QHash>
#include <QTextStream>
#include <iostream>

// Runs a report of the "Relatórios" window into the file; the exit status of the command.
static int runCatalogReport(TDMRel &rel, const Relatorio &r, const QString &modelo,
                            const QHash<QString, QString> &params, const QString &out)
{
    // Filters start from the report's defaults for the system date, then the model is chosen, then
    // each --param overrides one filter by name; a name the report refuses stops with status 2 and
    // lists its filter keys.
    Filtros f = r.padroes(DM->DataSistema);
    r.escolheModelo(f, modelo);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QString erro;
        if (!r.atribui(f, it.key(), it.value(), &erro)) {
            QStringList nomes;
            for (const FiltroRelatorio &fl : r.filtros())
                nomes << fl.chave << fl.chave2;
            // Filters without a second key add an empty chave2; removing them keeps blank entries
            // out of the list.
            nomes.removeAll(QString());
            std::cerr << erro.toStdString() << " (filtros de " << modelo.toStdString() << ": "
                      << nomes.join(QStringLiteral(", ")).toStdString() << ")" << std::endl;
            return 2;
        }
    }
    if (Sinais::recebido())
        return 128 + Sinais::recebido();
    const ResultadoRelatorio res = executaRelatorio(rel, r, f, out);
    // A signal seen after running means the output may be partial, so every file of the last
    // export is deleted.
    if (const int s = Sinais::recebido()) {
        for (const QString &arq : rel.Relatorio.lastFiles())
            QFile::remove(arq);
        return 128 + s;
    }
    // Falhou, like any value not listed, falls through to status 1.
    switch (res) {
    case ResultadoRelatorio::Impresso:
        std::cout << "Gravado " << out.toStdString() << " (" << rel.Relatorio.lastPageCount() << " páginas)" << std::endl;
        return 0;
    case ResultadoRelatorio::SemDados:
        return 3; // the panel's message is on stderr; no file
    case ResultadoRelatorio::Recusado:
        return 2;
    case ResultadoRelatorio::Falhou:
        break;
    }
    return 1;
}

int runReportCommand(const QStringList &args)
{
    QString name, database, out, templates = templatesDir();
    QHash<QString, QString> params;
    // guarda makes an option handler that stores the value into the given local string.
    const auto guarda = [](QString &onde) { return [&onde](const QString &v) { onde = v; return true; }; };
    const bool lido = leOpcoes(args,
                             {{QStringLiteral("--database"), guarda(database)},
                              {QStringLiteral("--out"), guarda(out)},
                              {QStringLiteral("--templates"), guarda(templates)},
                              {QStringLiteral("--param"), [&](const QString &kv) {
                                   const int eq = kv.indexOf(QLatin1Char('='));
                                   // eq <= 0 rejects a missing '=' (-1) and an empty name ("=x"
                                   // gives 0); an empty value such as "data=" is kept.
                                   if (eq <= 0) {
                                       std::cerr << "--param recebe nome=valor" << std::endl;
                                       return false;
                                   }
                                   params.insert(kv.left(eq).toLower(), kv.mid(eq + 1));
                                   return true;
                               }}},
                             name);
    if (!lido)
        return 2;
    if (name.isEmpty() || database.isEmpty() || out.isEmpty()) {
        std::cerr << "uso: cruorix-admin report NOME --database CAMINHO --out ARQUIVO.pdf [--param nome=valor]... "
                     "[--templates PASTA]" << std::endl;
        return 2;
    }
    // A name carrying a folder separator or starting with a dot is refused, so templates are only
    // sought under --templates.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.'))) {
        std::cerr << "um relatório é nomeado sem a pasta: use --templates PASTA" << std::endl;
        return 2;
    }
    MensagensNoConsole console(std::cerr);
    MessageService *previous = setMessageService(&console);
    int rc = 1;
    try {
        TDM dm;
        abreBancoDoComando(dm, database);
        dm.CaminhoRelatorios = templates;
        TDMRel rel;
        DMRel = &rel;
        // the lists a template may read that no window owns here
        db::Dataset rejeicoes(dm.Transacao1);
        rejeicoes.setSelectSql(QStringLiteral(
            "select CONTROLE, DESCRICAO, CODIGO, SETOR, TIPO from TABELAREJEICAO order by SETOR, DESCRICAO"));
        DatasetPipeline pRejeicoes(QStringLiteral("Rejeicoes"), &rejeicoes);
        rel.registraPipeline(&pRejeicoes);
        // the template and its data are found by the same rule: the name without regard to case
        const QStringList fontes = {QStringLiteral("MotivoRejeicao"), QStringLiteral("FichaCadastral")};
        QString fonte;
        // The match ignores case, so "fichacadastral" selects FichaCadastral; fonte keeps the
        // spelling compared below.
        for (const QString &f : fontes)
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                fonte = f;
        // a report of the "Relatórios" window: its filters start as the window starts them,
        // each --param sets one by its name (d1, d2, data, campanha...)
        if (fonte.isEmpty()) {
            // This branch returns early, so it clears DMRel and DM and restores the message
            // service itself.
            if (std::unique_ptr<Relatorio> r = relatorioDoModelo(name)) {
                rc = runCatalogReport(rel, *r, name, params, out);
                DMRel = nullptr;
                DM = nullptr;
                setMessageService(previous);
                return rc;
            }
        }
        bool ready = rel.carrega(name);
        // A template that loads but needs data this command cannot supply is refused, listing the
        // two sources and every panel's models.
        if (ready && fonte.isEmpty()) {
            QStringList todos = fontes;
            for (const EntradaPainel &e : paineisRelatorio())
                todos << e.cria()->modelos();
            std::cerr << "relatório " << name.toStdString() << ": este comando não tem os dados dele (imprime "
                      << todos.join(QStringLiteral(", ")).toStdString() << ")" << std::endl;
            ready = false;
        } else if (ready && fonte == QLatin1String("MotivoRejeicao")) {
            rejeicoes.open();
        } else if (ready && fonte == QLatin1String("FichaCadastral")) {
            const int doador = params.value(QStringLiteral("xcoddoador")).toInt();
            FichaCadastral::Filtro filtro;
            filtro.codDoador = doador;
            filtro.codDoacao = params.value(QStringLiteral("xcoddoacao")).toInt();
            // xcoddoador must be positive and the record must open; xcoddoacao is passed as given,
            // 0 when absent.
            ready = doador > 0 && rel.fichaCadastral.abre(filtro);
            if (!ready)
                std::cerr << "FichaCadastral precisa de --param xCodDoador=N de uma pessoa cadastrada" << std::endl;
        }
        if (ready && Sinais::recebido() == 0 && rel.Relatorio.exportToFile(out)) {
            if (const int s = Sinais::recebido()) {
                // ended while it was drawn: nothing is left behind
                for (const QString &f : rel.Relatorio.lastFiles())
                    QFile::remove(f);
                rc = 128 + s;
            } else {
                std::cout << "Gravado " << out.toStdString() << " (" << rel.Relatorio.lastPageCount() << " páginas)"
                          << std::endl;
                rc = 0;
            }
        } else if (const int s = Sinais::recebido()) {
            rc = 128 + s;
        }
        DMRel = nullptr;
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "report falhou: " << e.what() << std::endl;
        DM = nullptr;
    }
    setMessageService(previous);
    return rc;
}
