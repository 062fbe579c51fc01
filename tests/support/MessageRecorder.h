#pragma once
#include "core/Messages.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records every message box and answers confirmations from a script.
// A box that was not expected is recorded as a failure; check() reports it.
class MessageRecorder : public MessageService {
public:
    MessageRecorder();
    ~MessageRecorder() override;

    // Expect a box of this kind; an empty text accepts any text. 'answer' is the Yes/No for Confirma.
    void expect(MsgKind kind, const QString &text = {}, bool answer = true);
    // Allow any boxes (not recorded as failures) until the next expect().
    void allowAny(bool allow = true) { m_allowAny = allow; }

    bool show(MsgKind kind, const QString &text) override;
    // Answered as any question; recorded with padraoNao set.
    bool confirmaPadraoNao(const QString &text) override;

    // padraoNao: a question whose default answer is "No"
    struct Shown { MsgKind kind; QString text; bool padraoNao = false; };
    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear();

    // Empty when every box was expected and every expectation was met.
    QString problems() const;

private:
    struct Expected { MsgKind kind; QString text; bool answer; };
    QList<Expected> m_expected;
    QList<Shown> m_shown;
    QStringList m_unexpected;
    bool m_allowAny = false;
    MessageService *m_previous = nullptr;
};

// In a QtTest slot: fail the test when the recorder saw a surprise.
#define CHECK_MESSAGES(rec) QVERIFY2((rec).problems().isEmpty(), qPrintable((rec).problems()))
