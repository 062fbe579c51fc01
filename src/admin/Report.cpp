#include "Report.h"
#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/Sinais.h"
#include "reports/DataRel.h"

#include <QFile>
#include <QHash>
#include <QTextStream>
#include <iostream>

namespace {

// Messages of a command-line run go to standard error; confirmations are answered No.
class ConsoleMessages : public MessageService {
public:
    bool show(MsgKind kind, const QString &text) override
    {
        QString t = text;
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::cerr << msgTitle(kind).toStdString() << ": " << t.toStdString() << std::endl;
        return false;
    }
};

} // namespace

int runReportCommand(const QStringList &args)
{
    QString name, database, out, templates = QStringLiteral(CRUORIX_TEMPLATES_DIR_DEFAULT);
    QHash<QString, QString> params;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto next = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--database"))
            database = next();
        else if (a == QLatin1String("--out"))
            out = next();
        else if (a == QLatin1String("--templates"))
            templates = next();
        else if (a == QLatin1String("--param")) {
            const QString kv = next();
            const int eq = kv.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                std::cerr << "--param takes name=value" << std::endl;
                return 2;
            }
            params.insert(kv.left(eq).toLower(), kv.mid(eq + 1));
        } else if (name.isEmpty() && !a.startsWith(QLatin1String("--")))
            name = a;
        else {
            std::cerr << "unknown argument: " << a.toStdString() << std::endl;
            return 2;
        }
    }
    if (name.isEmpty() || database.isEmpty() || out.isEmpty()) {
        std::cerr << "usage: cruorix-admin report NAME --database PATH --out FILE.pdf [--param name=value]... "
                     "[--templates DIR]" << std::endl;
        return 2;
    }
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.'))) {
        std::cerr << "a report is named without a folder: use --templates DIR" << std::endl;
        return 2;
    }
    ConsoleMessages console;
    MessageService *previous = setMessageService(&console);
    int rc = 1;
    try {
        const Configuracao cfg = Configuracao::read(Configuracao::defaultIniPath());
        TDM dm;
        DM = &dm;
        dm.config = cfg;
        dm.abre({database, cfg.usuarioBanco, cfg.senhaBanco});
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
        for (const QString &f : fontes)
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                fonte = f;
        bool ready = rel.carrega(name);
        if (ready && fonte.isEmpty()) {
            std::cerr << "report " << name.toStdString() << ": this command has no data for it (it prints "
                      << fontes.join(QStringLiteral(", ")).toStdString() << ")" << std::endl;
            ready = false;
        } else if (ready && fonte == QLatin1String("MotivoRejeicao")) {
            rejeicoes.open();
        } else if (ready && fonte == QLatin1String("FichaCadastral")) {
            const int doador = params.value(QStringLiteral("xcoddoador")).toInt();
            FichaCadastral::Filtro filtro;
            filtro.codDoador = doador;
            filtro.codDoacao = params.value(QStringLiteral("xcoddoacao")).toInt();
            ready = doador > 0 && rel.fichaCadastral.abre(filtro);
            if (!ready)
                std::cerr << "FichaCadastral needs --param xCodDoador=N of an existing person" << std::endl;
        }
        if (ready && Sinais::recebido() == 0 && rel.Relatorio.exportToFile(out)) {
            if (const int s = Sinais::recebido()) {
                // ended while it was drawn: nothing is left behind
                for (const QString &f : rel.Relatorio.lastFiles())
                    QFile::remove(f);
                rc = 128 + s;
            } else {
                std::cout << "Wrote " << out.toStdString() << " (" << rel.Relatorio.lastPageCount() << " pages)"
                          << std::endl;
                rc = 0;
            }
        } else if (const int s = Sinais::recebido()) {
            rc = 128 + s;
        }
        DMRel = nullptr;
        DM = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "report failed: " << e.what() << std::endl;
        DM = nullptr;
    }
    setMessageService(previous);
    return rc;
}
