// The reception desk on a large database: each search of the person window, "Mostrar Todos",
// the locate of group 2 far down the list and the opening of a donation, beside the engine's
// own time for the same query (open and first screen) in the same run.
//   bench_paciente   (uses CRUORIX.INI beside the program or CRUORIX_INI; a database made with
//                     cruorix-admin init-db PATH --demo 1000000)
#include "core/DataModule.h"
#include "core/Messages.h"
#include "db/Query.h"
#include "reception/Doacoes.h"
#include "reception/Paciente.h"
#include "reception/RecepcaoBanco.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <cstdio>

namespace {
// Message boxes are counted, never shown.
class SemCaixas : public MessageService {
public:
    bool show(MsgKind, const QString &text) override
    {
        std::printf("  (message: %s)\n", qPrintable(text));
        return false;
    }
};

constexpr int kTela = 30; // rows of a first screen

// The engine alone: open the statement and fetch one screen.
double motor(const QString &sql, const QVariant &param = QVariant())
{
    QElapsedTimer t;
    t.start();
    db::Query q(DM->Transacao2, sql);
    if (param.isValid())
        q.bind(q.paramNames().first(), param);
    q.open();
    for (int i = 1; i < kTela && q.next(); ++i) {
    }
    return t.nsecsElapsed() / 1e6;
}

double janela(const std::function<void()> &acao)
{
    QElapsedTimer t;
    t.start();
    acao();
    QApplication::processEvents(); // the grid paints and fetches its first screen
    return t.nsecsElapsed() / 1e6;
}

void linha(const char *nome, double programa, double engine, int linhas)
{
    std::printf("%-44s program %8.1f ms   engine %8.1f ms   rows held %d\n", nome, programa, engine, linhas);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    SemCaixas caixas;
    setMessageService(&caixas);
    TDM dm;
    DM = &dm;
    if (!dm.startUp() || !dm.connected())
        return 1;
    const QString base = QStringLiteral(
        "select P.*, M.Descricao as Cidade, E.Descricao as Estado from PacienteDoador P "
        "left join Municipios M on M.Controle = P.Municipio left join Estado E on E.Controle = M.CodEstado ");
    db::Query n(dm.Transacao2, QStringLiteral("select count(*) from PacienteDoador"));
    n.open();
    std::printf("persons: %d\n", n.value(0).toInt());
    // a person from the end of the alphabet and one RG, read from the database
    db::Query ultimo(dm.Transacao2, QStringLiteral("select first 1 skip 100 upper(Nome), RG, Controle from PacienteDoador "
                                                  "order by upper(Nome) desc"));
    ultimo.open();
    const QString nomeFim = ultimo.value(0).toString();
    const QString rg = ultimo.value(1).toString();
    const int codigo = ultimo.value(2).toInt();
    const QString prefixo = nomeFim.left(4);

    TfrmPaciente w;
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    db::Dataset &ds = w.qrPacienteDoador;

    double p = janela([&] {
        w.edtLocRG->setText(rg);
        QTest::keyClick(w.edtLocRG, Qt::Key_F2);
    });
    linha("RG search (exact)", p, motor(base + QStringLiteral("where upper(P.RG) = :x"), rg),
          ds.rowCount());

    p = janela([&] {
        w.edtLocNome->setText(prefixo);
        w.rbNome->setChecked(true);
        QTest::keyClick(w.edtLocNome, Qt::Key_F2);
    });
    linha(qPrintable(QStringLiteral("name search \"%1\" (prefix)").arg(prefixo)), p,
          motor(base + filtroPessoasPorNome(false), prefixo),
          ds.rowCount());

    // typed without the accent: "JOSE" finds the persons named "JOSÉ ..." through the name index
    p = janela([&] {
        w.edtLocNome->setText(QStringLiteral("JOSE"));
        w.rbNome->setChecked(true);
        QTest::keyClick(w.edtLocNome, Qt::Key_F2);
    });
    linha("name search \"JOSE\" (prefix, finds JOSÉ)", p, motor(base + filtroPessoasPorNome(false), QStringLiteral("JOSE")),
          ds.rowCount());
    std::printf("  first: %s\n", ds.isEmpty() ? "(none)" : qPrintable(ds.valueAt(0, ds.fieldIndex(QStringLiteral("NOME"))).toString()));

    // any part of the name: a surname, and a text nobody's name has (the whole table is read)
    const QString sobrenome = nomeFim.section(QLatin1Char(' '), -1);
    for (const QString &parte : {sobrenome, QStringLiteral("QXZW")}) {
        p = janela([&] {
            w.chkQualquerParte->setChecked(true);
            w.edtLocNome->setText(parte);
            QTest::keyClick(w.edtLocNome, Qt::Key_F2);
        });
        linha(qPrintable(QStringLiteral("name search \"%1\" (any part)").arg(parte)), p,
              motor(base + filtroPessoasPorNome(true), parte), ds.rowCount());
    }
    w.chkQualquerParte->setChecked(false);

    p = janela([&] {
        w.edtLocMatricula->setText(QString::number(codigo));
        w.rbMatricula->setChecked(true);
        QTest::keyClick(w.edtLocMatricula, Qt::Key_F2);
    });
    linha("registration number search", p, motor(base + QStringLiteral("where P.Controle = :x"), codigo),
          ds.rowCount());

    p = janela([&] { QTest::keyClick(w.edtLocRG, Qt::Key_F3); });
    linha("\"Mostrar Todos\"", p, motor(base + QStringLiteral("order by upper(P.Nome)")), ds.rowCount());

    p = janela([&] { QTest::keyClicks(w.edtLoc2Nome, nomeFim.left(6)); });
    linha(qPrintable(QStringLiteral("locate name \"%1\" typed key by key").arg(nomeFim.left(6))), p,
          motor(base + QStringLiteral("where upper(P.Nome) >= :x order by upper(P.Nome)"), nomeFim.left(6)),
          ds.rowCount());
    std::printf("  located: %s\n", qPrintable(ds.value(QStringLiteral("NOME")).toString()));

    w.edtLoc2RG->clear();
    p = janela([&] { QTest::keyClicks(w.edtLoc2RG, rg); });
    linha("locate RG typed key by key", p,
          motor(QStringLiteral("select first 1 Controle from PacienteDoador where upper(RG) starting with :x "
                               "order by upper(Nome)"),
                rg),
          ds.rowCount());
    std::printf("  located: %s (RG %s)\n", qPrintable(ds.value(QStringLiteral("NOME")).toString()),
                qPrintable(ds.value(QStringLiteral("RG")).toString()));

    // opening a donation: the gate and the window with its lists
    QElapsedTimer t;
    t.start();
    double doacao = 0, busca = 0;
    {
        TfrmDoacoes d;
        d.novaDoacao(codigo, QTime::currentTime());
        d.show();
        QApplication::processEvents();
        doacao = t.nsecsElapsed() / 1e6;
        // the patient of a directed donation, searched by the start of the name
        t.restart();
        d.cboPaciente->setEnabled(true);
        QTest::keyClicks(d.cboPaciente, nomeFim.left(5));
        QApplication::processEvents();
        busca = t.nsecsElapsed() / 1e6;
        std::printf("%-44s program %8.1f ms   engine %8.1f ms   names offered %d\n",
                    qPrintable(QStringLiteral("patient \"%1\" typed key by key").arg(nomeFim.left(5))), busca,
                    motor(QStringLiteral("select first 50 Controle, Nome from PacienteDoador where Paciente = 'S' "
                                         "and Nome starting with :x order by Paciente, Nome"),
                          nomeFim.left(5)),
                    d.cboPaciente->count());
    }
    db::Query pacientes(dm.Transacao2, QStringLiteral("select count(*) from PacienteDoador where Paciente = 'S'"));
    pacientes.open();
    std::printf("%-44s program %8.1f ms   (list of patients: %d)\n", "donation window opened", doacao,
                pacientes.value(0).toInt());
    w.close();
    DM = nullptr;
    return 0;
}
