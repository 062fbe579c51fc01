/*
 * Backs up the connected database into a file. The constructor shows the database path and
 * proposes a file name from arquivoSugerido: in the database's own folder when the path is remote,
 * otherwise in the home folder. For a remote database the browse button is disabled and a note
 * says the file goes to the server's disk. btnIniciarClick checks that a file name was given, then
 * runs fazCopiaSeguranca with a callback that drives a modal progress dialog. Afterwards it shows
 * either the error or a summary of tables, rows and tables that changed during the copy.
 */
#include "CopiaSegurancaJanela.h"

#include "core/CopiaSeguranca.h"
#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/Ui.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

// This text opens the success message; the counts and the file name are appended after it.
const QString kMsgCopiaConcluida = QStringLiteral("Cópia de segurança concluída e verificada.");
const QString kMsgInformeArquivo = QStringLiteral("Informe o arquivo da cópia de segurança!");

QString TfrmCopiaSeguranca::arquivoSugerido(const QString &pasta, const QDateTime &quando)
{
    // The name is the folder plus cruorix-<yyyyMMdd>-<HHmm>.fbk. For example, a copy started at
    // 09:30 gets a name ending in -0930.fbk.
    return QDir(pasta).filePath(QStringLiteral("cruorix-%1.fbk").arg(quando.toString(QStringLiteral("yyyyMMdd-HHmm"))));
}

TfrmCopiaSeguranca::TfrmCopiaSeguranca(QWidget *parent) : WindowBase(parent)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmCopiaSeguranca"));
    setWindowTitle(QStringLiteral("Copia de Segurança"));

    const bool servidor = db::Database::isRemotePath(DM->Cruorix.params().path);
    lblBanco = new QLabel(DM->Cruorix.params().path, this);
    lblBanco->setObjectName(QStringLiteral("lblBanco"));
    edtArquivo = new QLineEdit(this);
    edtArquivo->setObjectName(QStringLiteral("edtArquivo"));
    edtArquivo->setMinimumWidth(420);
    // For a remote path the server-side part is taken after the first colon, and QFileInfo::path
    // keeps its folder. For example, "host:/dados/banco.fdb" gives "/dados/banco.fdb", then
    // "/dados".
    edtArquivo->setText(arquivoSugerido(servidor ? QFileInfo(DM->Cruorix.params().path.section(QLatin1Char(':'), 1)).path()
                                                 : QDir::homePath(),
                                        QDateTime::currentDateTime()));
    btnProcurar = new QPushButton(QStringLiteral("..."), this);
    btnProcurar->setObjectName(QStringLiteral("btnProcurar"));
    btnProcurar->setEnabled(!servidor); // a server writes the file on its own disk
    auto *linhaArquivo = new QHBoxLayout;
    linhaArquivo->addWidget(edtArquivo, 1);
    linhaArquivo->addWidget(btnProcurar);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Banco de Dados"), lblBanco);
    form->addRow(QStringLiteral("Arquivo da Cópia"), linhaArquivo);
    if (servidor)
        form->addRow(QString(), new QLabel(QStringLiteral("O arquivo é gravado no disco do servidor."), this));

    btnIniciar = botaoComando(QStringLiteral("F5 - Iniciar Cópia"), -1, this, QStringLiteral("btnIniciar"));
    btnSair = botaoComando(QStringLiteral("Alt + F4 - Sair"), -1, this, QStringLiteral("btnSair"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnIniciar);
    botoes->addWidget(btnSair);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(botoes);

    bindKey(Qt::Key_F5, btnIniciar);
    connect(btnIniciar, &QPushButton::clicked, this, &TfrmCopiaSeguranca::btnIniciarClick);
    connect(btnProcurar, &QPushButton::clicked, this, &TfrmCopiaSeguranca::btnProcurarClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    enterAsTab();
}

void TfrmCopiaSeguranca::btnProcurarClick()
{
    // Starts from the current text and keeps it if the dialog is cancelled (empty result).
    const QString f = QFileDialog::getSaveFileName(this, windowTitle(), edtArquivo->text(),
                                                   QStringLiteral("Cópia de segurança (*.fbk)"));
    if (!f.isEmpty())
        edtArquivo->setText(f);
}

void TfrmCopiaSeguranca::btnIniciarClick()
{
    // A name made only of spaces counts as empty after trimmed().
    const QString arquivo = edtArquivo->text().trimmed();
    if (arquivo.isEmpty()) {
        msgAviso(kMsgInformeArquivo);
        edtArquivo->setFocus();
        return;
    }
    // An empty cancel text gives no cancel button. The range 0..0 shows a busy indicator until the
    // callback sets a maximum.
    QProgressDialog progresso(QStringLiteral("Iniciando a cópia de segurança..."), QString(), 0, 0, this);
    progresso.setObjectName(QStringLiteral("dlgProgresso"));
    progresso.setWindowTitle(windowTitle());
    progresso.setWindowModality(Qt::WindowModal);
    progresso.setMinimumDuration(0);
    // With autoClose and autoReset off, reaching the maximum at the end of one stage neither hides
    // nor resets the dialog before the next stage.
    progresso.setAutoClose(false);
    progresso.setAutoReset(false);
    progresso.show();
    // Lets the dialog paint before the blocking copy starts.
    QApplication::processEvents();
    // Iniciar stays disabled while the copy runs and is re-enabled afterwards, whatever the
    // result.
    btnIniciar->setEnabled(false);
    const ResultadoCopia r = fazCopiaSeguranca(
        DM->Cruorix.params(), arquivo, [&](const QString &etapa, int feitas, int total, const QString &linha) {
            progresso.setMaximum(total);
            progresso.setValue(qMin(feitas, total));
            progresso.setLabelText(QStringLiteral("%1 (%2 de %3 tabelas)\n%4")
                                       .arg(etapa == QStringLiteral("Cópia") ? QStringLiteral("Gravando a cópia")
                                                                            : QStringLiteral("Verificando a cópia"))
                                       .arg(feitas)
                                       .arg(total)
                                       .arg(linha.left(90)));
            // Repaints the dialog during the copy while keeping clicks and keys from reaching any
            // window.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    progresso.close();
    btnIniciar->setEnabled(true);
    if (!r.ok) {
        msgAlerta(r.erro);
        return;
    }
    // r.linhas holds one row count per table, so its size is the number of tables. For example,
    // {10, 5} becomes "2 tabelas, 15 registros".
    qint64 linhas = 0;
    for (qint64 n : r.linhas)
        linhas += n;
    // "\r" separates the lines of the message.
    QString texto = kMsgCopiaConcluida + QStringLiteral("\r%1 tabelas, %2 registros.\rArquivo: %3")
                                             .arg(r.linhas.size())
                                             .arg(linhas)
                                             .arg(arquivo);
    // This line is added only when the copy reported tables that changed while it ran.
    if (!r.alteradasDurante.isEmpty())
        texto += QStringLiteral("\rAlteradas durante a cópia (copiadas como estavam no início): %1")
                     .arg(r.alteradasDurante.join(QStringLiteral(", ")));
    msgAviso(texto);
}
