/*
 * Stands in as the message service for its whole lifetime, recording every box shown. Each box
 * consumes the oldest queued expectation and returns its scripted answer. A mismatch, or a box
 * with nothing queued while allowAny is off, adds a line to m_unexpected; problems() adds any
 * expectations still left.
 */
#include "MessageRecorder.h"

// The service in force before is kept and put back on destruction, so recorders can nest.
MessageRecorder::MessageRecorder() { m_previous = setMessageService(this); }
MessageRecorder::~MessageRecorder() { setMessageService(m_previous); }

void MessageRecorder::expect(MsgKind kind, const QString &text, bool answer)
{
    // Queuing an expectation turns allowAny off, so later surprises count again.
    m_allowAny = false;
    m_expected.append({kind, text, answer});
}

bool MessageRecorder::show(MsgKind kind, const QString &text)
{
    m_shown.append({kind, text});
    if (!m_expected.isEmpty()) {
        const Expected e = m_expected.takeFirst();
        if (e.kind != kind || (!e.text.isEmpty() && e.text != text))
            m_unexpected << QStringLiteral("expected [%1] \"%2\", got [%3] \"%4\"")
                                .arg(msgTitle(e.kind), e.text, msgTitle(kind), text);
        // The scripted answer is returned even on a mismatch, so the code under test keeps to the
        // scripted path.
        return e.answer;
    }
    if (!m_allowAny)
        m_unexpected << QStringLiteral("unexpected [%1] \"%2\"").arg(msgTitle(kind), text);
    // With nothing queued, a confirmation is answered No.
    return false;
}

bool MessageRecorder::confirmaPadraoNao(const QString &text)
{
    const bool resposta = show(MsgKind::Confirma, text);
    // show has just appended this box, so last() is the box shown here.
    m_shown.last().padraoNao = true;
    return resposta;
}

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

void MessageRecorder::clear()
{
    m_shown.clear();
    m_unexpected.clear();
    m_expected.clear();
}

QString MessageRecorder::problems() const
{
    QStringList p = m_unexpected;
    for (const Expected &e : m_expected)
        p << QStringLiteral("expected but not shown: [%1] \"%2\"").arg(msgTitle(e.kind), e.text);
    return p.join(QLatin1Char('\n'));
}
