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
};

// Replaces the service; returns the previous one (not owned). nullptr restores the dialogs.
MessageService *setMessageService(MessageService *service);
MessageService *messageService();

// "\r" in a text breaks the line, as in every message of the program.
void msgAviso(const QString &text);
void msgAlerta(const QString &text);
bool msgConfirma(const QString &text);

QString msgTitle(MsgKind kind);
