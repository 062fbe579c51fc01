// The largest list of the report window, the donations of a year ("Doações por Período",
// RelDoacoes.rtm), on a database given by path, in one run:
//   - the query alone (DoacoesPeriodo opened and every row fetched);
//   - the report as the window prints it to PDF (query, layout, PDF), and its parts;
//   - a plain QPainter loop writing the same texts of the same rows to a PDF.
//   bench_catalogo DATABASE [--from DD/MM/YYYY] [--to DD/MM/YYYY] [--templates DIR] [--keep]
// The period defaults to the year ending on the database's date.
#include "admin/Console.h"
#include "core/DataModule.h"
#include "db/Dataset.h"
#include "db/Query.h"
#include "reportcatalog/ExecutaRelatorio.h"
#include "reportcatalog/PanDoacoes.h"
#include "reports/DataRel.h"
#include "reportengine/ReportExport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>

// Parses DD/MM/YYYY. A malformed or empty text gives an invalid QDate, which the defaults below
// then replace.
static QDate leData(const QString &s) { return QDate::fromString(s, QStringLiteral("dd/MM/yyyy")); }

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    QString database, templates = QStringLiteral(CRUORIX_TEMPLATES_DIR_DEFAULT);
    QDate de, ate;
    bool keep = false;
    // Options that take a value consume the next argument. When such an option is last, v is
    // empty, so the date stays invalid or the templates folder becomes empty.
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString v = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--from")) {
            de = leData(v);
            ++i;
        } else if (a == QLatin1String("--to")) {
            ate = leData(v);
            ++i;
        } else if (a == QLatin1String("--templates")) {
            templates = v;
            ++i;
        } else if (a == QLatin1String("--keep")) {
            keep = true;
        } else if (database.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            database = a;
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", qPrintable(a));
            return 2;
        }
    }
    if (database.isEmpty()) {
        std::fprintf(stderr, "usage: bench_catalogo DATABASE [--from DD/MM/YYYY] [--to DD/MM/YYYY] [--templates DIR] [--keep]\n");
        return 2;
    }
    MensagensNoConsole console(std::cerr);
    setMessageService(&console);
    QTemporaryDir tmp;
    tmp.setAutoRemove(!keep);
    // Exceptions thrown anywhere below are reported on stderr and give exit code 1.
    try {
        TDM dm;
        abreBancoDoComando(dm, database);
        dm.CaminhoRelatorios = templates;
        TDMRel rel;
        DMRel = &rel;
        // Default period: ate is the database's date and de is one year back plus one day. For
        // 31/12/2024, de is 31/12/2023 + 1 = 01/01/2024.
        if (!ate.isValid())
            ate = dm.DataSistema;
        if (!de.isValid())
            de = ate.addYears(-1).addDays(1);
        PanDoacoes painel;
        // The panel's defaults are taken first, then d1 and d2 are replaced by the chosen period.
        Filtros f = painel.padroes(dm.DataSistema);
        f.insert(QStringLiteral("d1"), de);
        f.insert(QStringLiteral("d2"), ate);
        const PlanoRelatorio plano = painel.plano(f);
        // Only the plan's first source is timed in the parts below.
        const FonteRelatorio &fonte = plano.fontes.first();
        std::printf("database: %s\nperiod: %s\n", qPrintable(database), qPrintable(rel::periodo(f)));

        // 1. the query alone
        QElapsedTimer t;
        t.start();
        int linhas = 0;
        {
            db::Query q(dm.Transacao1, fonte.sql);
            for (auto it = fonte.params.cbegin(); it != fonte.params.cend(); ++it)
                q.setParam(it.key(), it.value());
            // Every row is fetched, so the time includes the fetch, not just the open.
            for (q.open(); !q.eof(); q.next())
                ++linhas;
        }
        const qint64 consultaMs = t.elapsed();
        std::printf("rows: %d\n", linhas);
        std::printf("the query alone (open and fetch): %lld ms\n", consultaMs);

        // 2. as the window prints it, to PDF (query, checks, layout, PDF)
        const QString pdfRelatorio = tmp.filePath(QStringLiteral("RelDoacoes.pdf"));
        t.restart();
        // Any result other than Impresso means no PDF was produced, and the run ends with 1.
        const ResultadoRelatorio r = executaRelatorio(rel, painel, f, pdfRelatorio);
        const qint64 relatorioMs = t.elapsed();
        if (r != ResultadoRelatorio::Impresso) {
            std::fprintf(stderr, "the report was not written\n");
            return 1;
        }
        std::printf("report to PDF, end to end: %lld ms, %d pages, %lld KB\n", relatorioMs,
                    rel.Relatorio.lastPageCount(), QFileInfo(pdfRelatorio).size() / 1024);

        // its parts: the rows read into the dataset, the layout, the PDF written
        t.restart();
        // Repeats the report's steps one by one. fetchAll puts every row in memory, so the layout
        // and the plain loop later read no more from the database.
        db::Dataset ds(dm.Transacao1);
        ds.setSelectSql(fonte.sql);
        for (auto it = fonte.params.cbegin(); it != fonte.params.cend(); ++it)
            ds.setParam(it.key(), it.value());
        ds.open();
        ds.fetchAll();
        const qint64 leituraMs = t.elapsed();
        DatasetPipeline pipe(fonte.pipeline, &ds);
        rel.registraPipeline(&pipe);
        t.restart();
        if (!rel.carrega(plano.modelo))
            return 1;
        // The period text is set after carrega and before render, so the layout draws it.
        rel.Relatorio.setElementText(QStringLiteral("ppPeriodo"), rel::periodo(f));
        std::shared_ptr<RenderedReport> desenho = rel.Relatorio.render();
        const qint64 layoutMs = t.elapsed();
        if (!desenho)
            return 1;
        t.restart();
        QString erro;
        if (!ReportExport::writePdf(*desenho, tmp.filePath(QStringLiteral("partes.pdf")), &erro))
            return 1;
        const qint64 pdfMs = t.elapsed();
        std::printf("  rows into the dataset: %lld ms; template and layout: %lld ms; PDF written: %lld ms\n", leituraMs,
                    layoutMs, pdfMs);

        // 3. a plain QPainter loop over the same texts: landscape A4, the same columns, a
        // heading on every page, the rows read from the dataset already in memory
        const QString pdfSimples = tmp.filePath(QStringLiteral("simples.pdf"));
        t.restart();
        int paginas = 1;
        {
            QPdfWriter writer(pdfSimples);
            // At 600 dots per inch, s = 600/25.4, about 23.62 device units per millimetre.
            writer.setResolution(600);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
            QPainter p(&writer);
            const double s = 600 / 25.4;
            QFont fonte8(QStringLiteral("DejaVu Sans"));
            fonte8.setPointSizeF(8);
            QFont negrito = fonte8;
            negrito.setBold(true);
            struct Coluna { const char *titulo; const char *campo; double x, w; };
            // Each column's x is in millimetres from the left margin esq (12 mm). Its width is w.
            const Coluna colunas[] = {{"Data", "DATADOACAO", 0, 19},   {"Bolsa", "NBOLSA", 20, 13},
                                      {"Doador", "DOADOR", 37, 61},    {"RG", "RG", 99, 21},
                                      {"Nascimento", "DATANASC", 120, 20}, {"GS", "GS", 141, 9},
                                      {"Motivo", "MOTIVO", 150, 24},   {"Paciente", "PACIENTE", 175, 39},
                                      {"Hospital", "HOSPITAL", 215, 27}, {"Campanha", "CAMPANHA", 243, 19},
                                      {"Sit.", "STATUS", 263, 8}};
            // topo = 10 mm margin + 33 mm heading = 43. fim = 210 - 10 - 7 = 193 on the landscape
            // page. A row is drawn while y+5 <= 193, which fits 30 rows a page.
            const double esq = 12, topo = 10 + 33, fim = 210 - 10 - 7, altura = 5;
            auto cabecalho = [&] {
                p.setFont(negrito);
                p.drawText(QRectF(esq * s, 16.5 * s, 200 * s, 8 * s), QStringLiteral("Relatório de Doações por Período"));
                p.drawText(QRectF(esq * s, 25 * s, 120 * s, 5 * s), QStringLiteral("Período: ") + rel::periodo(f));
                for (const Coluna &c : colunas)
                    p.drawText(QRectF((esq + c.x) * s, 36 * s, c.w * s, 6 * s), QString::fromLatin1(c.titulo));
                p.setFont(fonte8);
                // The page number sits at fim+2 = 195 mm, right-aligned over 273 mm, so it ends at
                // 12+273 = 285 mm, 12 mm from the right edge.
                p.drawText(QRectF(esq * s, (fim + 2) * s, 273 * s, 4 * s), Qt::AlignRight,
                           QStringLiteral("Página %1").arg(paginas));
            };
            cabecalho();
            double y = topo;
            // Reuses the rows that fetchAll already read, so no query runs inside this timing.
            for (ds.first(); !ds.eof(); ds.next()) {
                if (y + altura > fim) {
                    writer.newPage();
                    ++paginas;
                    y = topo;
                    cabecalho();
                }
                for (const Coluna &c : colunas) {
                    const QVariant v = ds.value(QString::fromLatin1(c.campo));
                    // Dates are written as dd/MM/yyyy, like the report's columns. Every other
                    // value uses QVariant's own text.
                    const QString texto = v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                                         : v.toString();
                    p.drawText(QRectF((esq + c.x) * s, y * s, c.w * s, altura * s), Qt::AlignVCenter, texto);
                }
                y += altura;
            }
            p.drawText(QRectF(esq * s, y * s, 100 * s, altura * s), QStringLiteral("Total de doações no período: %1").arg(linhas));
        }
        const qint64 simplesMs = t.elapsed();
        std::printf("plain QPainter loop over the same texts (rows in memory): %lld ms, %d pages, %lld KB\n", simplesMs,
                    paginas, QFileInfo(pdfSimples).size() / 1024);
        // Only layout and PDF are compared, since the plain loop also starts from rows already in
        // memory.
        std::printf("report (layout + PDF) / plain loop: %.2f\n",
                    simplesMs > 0 ? double(layoutMs + pdfMs) / double(simplesMs) : 0.0);
        if (keep)
            std::printf("PDFs kept in %s\n", qPrintable(tmp.path()));
        rel.Relatorio.unbindPipeline(fonte.pipeline);
        // The globals are cleared while rel and dm still exist, before both are destroyed at the
        // end of the block.
        DMRel = nullptr;
        DM = nullptr;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
