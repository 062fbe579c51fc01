/*
 * Looks up a patient by registration number and prints therapeutic bleeding labels for him. The
 * query returns only rows flagged as patients. The found row fills three read-only fields and
 * feeds the label report through ppPaciente. Any edit of the number closes the query and disables
 * printing, and Enter in the number field runs the lookup. The print button is enabled only after
 * a row is found, so printing uses the patient currently shown.
 */
#include "Etiqueta_Sangria.h"

#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "core/Ui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Display-only fields: NoFocus keeps them out of keyboard focus, so focus moves only between the
// number field and the buttons.
QLineEdit *somenteLeitura(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}
} // namespace

TfrmEtiqueta_Sangria::TfrmEtiqueta_Sangria(QWidget *parent)
    : WindowBase(parent, Qt::Window), qrPaciente(DM->Transacao2), ppPaciente(QStringLiteral("ppPaciente"), &qrPaciente)
{
    setObjectName(QStringLiteral("TfrmEtiqueta_Sangria"));
    setWindowTitle(QStringLiteral("Etiquetas de Sangria"));
    qrPaciente.setObjectName(QStringLiteral("qrPaciente"));
    qrPaciente.setSelectSql(QStringLiteral(
        "select controle as matricula, nome as paciente, rg, datanasc from pacientedoador "
        "where controle = :matricula and paciente = 'S'"));
    // Registered at once so the report sees the pipeline; the destructor takes it out again.
    if (DMRel)
        DMRel->registraPipeline(&ppPaciente);

    edtMatricula = new QLineEdit(this);
    edtMatricula->setObjectName(QStringLiteral("edtMatricula"));
    // Eleven characters; a number that long can overflow int, and localizaPaciente then refuses
    // it.
    edtMatricula->setMaxLength(11);
    edtMatricula->setMaximumWidth(120);
    edtPaciente = somenteLeitura(this, QStringLiteral("edtPaciente"));
    edtRG = somenteLeitura(this, QStringLiteral("edtRG"));
    edtDataNasc = somenteLeitura(this, QStringLiteral("edtDataNasc"));
    edtRG->setMaximumWidth(140);
    edtDataNasc->setMaximumWidth(110);
    btnEtiqueta = new QPushButton(QStringLiteral("Etiqueta"), this);
    btnEtiqueta->setObjectName(QStringLiteral("btnEtiqueta"));
    btnEtiqueta->setAutoDefault(false);
    btnEtiqueta->setEnabled(false);
    btnSair = new QPushButton(QStringLiteral("Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnSair->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Matricula"), edtMatricula);
    form->addRow(QStringLiteral("Paciente"), edtPaciente);
    form->addRow(QStringLiteral("RG"), edtRG);
    form->addRow(QStringLiteral("Data nascimento"), edtDataNasc);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnEtiqueta);
    botoes->addWidget(btnSair);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addStretch();
    lay->addLayout(botoes);
    resize(460, 200);

    connect(edtMatricula, &QLineEdit::textChanged, this, &TfrmEtiqueta_Sangria::edtMatriculaChange);
    connect(btnEtiqueta, &QPushButton::clicked, this, &TfrmEtiqueta_Sangria::btnEtiquetaClick);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    enterAsTab(); // this window's filter sees Enter in "Matricula" before it
}

TfrmEtiqueta_Sangria::~TfrmEtiqueta_Sangria()
{
    // Unbinds only while the report still holds this window's pipeline under that name, leaving in
    // place one registered by anything else.
    if (DMRel && DMRel->Relatorio.pipeline(ppPaciente.name()) == &ppPaciente)
        DMRel->Relatorio.unbindPipeline(ppPaciente.name());
    qrPaciente.close();
}

bool TfrmEtiqueta_Sangria::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtMatricula && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter runs the lookup and is consumed, so it never reaches the base filter; other keys
        // and other widgets go on to WindowBase.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            localizaPaciente();
            return true;
        }
    }
    return WindowBase::eventFilter(watched, event);
}

void TfrmEtiqueta_Sangria::edtMatriculaChange()
{
    // The typed number no longer matches the patient shown. Closing the query makes mostraPaciente
    // clear the fields.
    qrPaciente.close();
    btnEtiqueta->setEnabled(false);
    mostraPaciente();
}

void TfrmEtiqueta_Sangria::localizaPaciente()
{
    const QString texto = edtMatricula->text().trimmed();
    // A blank number is ignored without a message.
    if (texto.isEmpty())
        return;
    bool numero = false;
    const int matricula = texto.toInt(&numero);
    // Non-digits or a value beyond int make toInt fail, e.g. "12a" or "99999999999". The text is
    // selected so it can be retyped.
    if (!numero) {
        msgAviso(QStringLiteral("Matricula inválida: digite somente o número da matrícula do paciente."));
        edtMatricula->setFocus();
        edtMatricula->selectAll();
        return;
    }
    try {
        qrPaciente.close();
        qrPaciente.setParam(QStringLiteral("matricula"), matricula);
        qrPaciente.open();
    } catch (const std::exception &e) {
        msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        return;
    }
    // An empty result leaves the button disabled and the fields blank.
    const bool achou = !qrPaciente.isEmpty();
    btnEtiqueta->setEnabled(achou);
    mostraPaciente();
    if (achou)
        btnEtiqueta->setFocus();
}

void TfrmEtiqueta_Sangria::mostraPaciente()
{
    // A closed or empty query blanks all three fields; the birth date is shown as dd/MM/yyyy.
    const bool achou = qrPaciente.isOpen() && qrPaciente.rowCount() > 0;
    edtPaciente->setText(achou ? qrPaciente.value(QStringLiteral("PACIENTE")).toString() : QString());
    edtRG->setText(achou ? qrPaciente.value(QStringLiteral("RG")).toString() : QString());
    edtDataNasc->setText(achou ? qrPaciente.value(QStringLiteral("DATANASC")).toDate().toString(QStringLiteral("dd/MM/yyyy"))
                               : QString());
}

void TfrmEtiqueta_Sangria::btnEtiquetaClick()
{
    if (!qrPaciente.isOpen() || qrPaciente.isEmpty())
        return;
    // Printing needs the user's confirmation. A missing report module, or a report that fails to
    // load, ends here silently.
    if (!msgConfirma(QStringLiteral("Deseja realmente imprimir etiquetas?")))
        return;
    if (!DMRel || !DMRel->carrega(QStringLiteral("EtiqSangria")))
        return;
    // The pipeline is registered again after the report is loaded, and then the labels are sent to
    // the printer device.
    DMRel->registraPipeline(&ppPaciente);
    DMRel->imprime(ReportRunner::Device::Printer, false);
}
