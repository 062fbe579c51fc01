#pragma once
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QAbstractButton;
namespace db {
class Dataset;
}

// The question asked before pending edits are dropped (closing a window, changing user).
extern const QString kMsgDescartarAlteracoes;

// Where a window of the given size opens: centred over the owner's rectangle (or the
// screen when there is none), moved and shrunk so that it lies wholly inside the
// available part of the screen.
QRect placeInside(const QSize &size, const QRect &available, const QRect &over = {});
// Places a top-level window by placeInside, over the given window (the main window).
void placeWindow(QWidget *window, QWidget *over);

// Base of the working windows. It gives every window the same keyboard and closing
// behaviour:
// - function keys run their command button, only while the button is enabled and
//   shown (bindKey); a key whose button is shown but disabled does nothing else.
//   The key belongs to the window it is typed into, whichever window is active.
//   Alt+F4 closes the window;
// - Enter moves on like Tab when enterAsTab() is called;
// - closing with a watched dataset in edit or insert asks kMsgDescartarAlteracoes
//   first and, on "Yes", cancels the edit; "No" keeps the window open;
// - the first show places the window inside the screen, over its owner.
class WindowBase : public QWidget {
    Q_OBJECT
public:
    explicit WindowBase(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // A function key (Qt::Key_F2 ...) for a button. Several buttons may share a key
    // (on different views): the first one that is enabled and shown runs.
    void bindKey(int key, QAbstractButton *button);
    // Runs the button bound to the key, when there is one that may run now.
    bool runKey(int key);
    // A button bound to the key is shown: the key belongs to this window's view.
    bool ownsKey(int key) const;

    // Datasets whose pending edits closing the window would drop.
    void watchDataset(db::Dataset *dataset);
    virtual bool hasPendingEdits() const;
    virtual void discardEdits();
    // Asks before pending edits are dropped; true when the window may close.
    bool confirmDiscard();

    // Enter moves to the next field like Tab. Call it once every field exists.
    void enterAsTab();

    // Shows the window modally and waits until it is closed.
    void execModal();

signals:
    // The window accepted its closing.
    void closed();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // Sees the function keys in the window's widgets before they do; a window that
    // filters events itself passes what it does not take on to this one.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Puts the key filter in front of every widget of the window (done on the
    // first show and by enterAsTab).
    void watchKeys();

private:
    bool handleKey(QKeyEvent *e);
    QHash<int, QList<QPointer<QAbstractButton>>> m_keys;
    QList<QPointer<db::Dataset>> m_datasets;
    bool m_placed = false;
};
