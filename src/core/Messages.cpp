/*
 * Routes every message box of the program through one replaceable MessageService pointer, which
 * starts at the dialog-backed service defined here. msgAviso, msgAlerta and msgConfirma go through
 * show, and msgConfirmaNao goes through confirmaPadraoNao. After a test installs its own service
 * with setMessageService, every call reaches that service instead of QMessageBox. Passing nullptr
 * puts the dialogs back.
 */
#include "Messages.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// "\r" breaks the line in a box
QString textoDaCaixa(QString text)
{
    // Windows pairs are turned first, so each "\r\n" gives one break and not two; a lone "\r", as
    // the program's texts use, then becomes "\n". Example: "a\r\nb\rc" becomes "a\nb\nc".
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

class DialogMessageService : public MessageService {
public:
    bool show(MsgKind kind, const QString &text) override
    {
        const QString shown = textoDaCaixa(text);
        // The box is parented to the active window so it stays over it; with no active window the
        // box has no parent.
        QWidget *parent = QApplication::activeWindow();
        switch (kind) {
        case MsgKind::Aviso:
            QMessageBox::information(parent, msgTitle(kind), shown);
            return false;
        case MsgKind::Alerta:
            QMessageBox::warning(parent, msgTitle(kind), shown);
            return false;
        case MsgKind::Confirma:
            // Yes is the default button here, so Enter alone confirms; confirmaPadraoNao differs
            // only in defaulting to No.
            return QMessageBox::question(parent, msgTitle(kind), shown,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                == QMessageBox::Yes;
        }
        return false;
    }
    bool confirmaPadraoNao(const QString &text) override
    {
        return QMessageBox::question(QApplication::activeWindow(), msgTitle(MsgKind::Confirma), textoDaCaixa(text),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    }
};

DialogMessageService g_dialogs;
MessageService *g_service = &g_dialogs;

} // namespace

MessageService *setMessageService(MessageService *service)
{
    MessageService *old = g_service;
    g_service = service ? service : &g_dialogs;
    // The built-in dialog service is never handed back. A caller restoring the previous value from
    // this result passes nullptr, which selects the dialogs again.
    return old == &g_dialogs ? nullptr : old;
}

MessageService *messageService() { return g_service; }

QString msgTitle(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Aviso: return QStringLiteral("Aviso");
    case MsgKind::Alerta: return QStringLiteral("Atenção");
    case MsgKind::Confirma: return QStringLiteral("Confirmação");
    }
    return {};
}

void msgAviso(const QString &text) { g_service->show(MsgKind::Aviso, text); }
void msgAlerta(const QString &text) { g_service->show(MsgKind::Alerta, text); }
bool msgConfirma(const QString &text) { return g_service->show(MsgKind::Confirma, text); }
bool msgConfirmaNao(const QString &text) { return g_service->confirmaPadraoNao(text); }
