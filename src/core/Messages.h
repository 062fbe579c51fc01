#pragma once
#include <QString>

class QWidget;

// The three standard message boxes of the program. Every box goes through the
// installed MessageService, so tests can script the answers and read the texts.
enum class MsgKind { Aviso, Alerta, Confirma };

class MessageService {
public:
    virtual ~MessageService() = default;
    // Returns true for "Yes" (only meaningful for Confirma).
    virtual bool show(MsgKind kind, const QString &text) = 0;
    // A question whose default answer is "No": Enter alone does not confirm it. A service
    // that does not tell the two apart answers it as any question.
    virtual bool confirmaPadraoNao(const QString &text) { return show(MsgKind::Confirma, text); }
};

// Replaces the service; returns the previous one (not owned). nullptr restores the dialogs.
MessageService *setMessageService(MessageService *service);
MessageService *messageService();

// "\r" in a text breaks the line, as in every message of the program.
void msgAviso(const QString &text);
void msgAlerta(const QString &text);
bool msgConfirma(const QString &text);
// A question for a risky step: "Não" is the default answer.
bool msgConfirmaNao(const QString &text);

QString msgTitle(MsgKind kind);
