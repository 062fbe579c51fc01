/*
 * Runs the program's main window. It builds its menus from menuPrincipal, keeps every command
 * disabled until a login grants permissions, and shows the user and a ticking clock in the status
 * bar. Menu actions go through abrir, which by the command's mode opens a registered window,
 * changes user or ends the program. Changing user first discards pending dataset edits and closes
 * all other top-level windows. Ending also discards edits, and m_encerrando stops it from running
 * twice when closeAllWindows closes this window again.
 */
#include "MenuPrincipal.h"
#include "Acesso.h"
#include "DataModule.h"
#include "Funcoes.h"
#include "Janelas.h"
#include "Messages.h"
#include "WindowBase.h"
#include "db/Dataset.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

namespace {

// The background: a calm red gradient with a drop of blood and the program's name.
class Fundo : public QWidget {
public:
    explicit Fundo(QWidget *parent) : QWidget(parent) {}

protected:
    // All geometry scales with the widget's height, so the drop and texts keep their proportions.
    // The drop is two cubic curves from its tip to its sides, joined by a half circle below the
    // centre.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(250, 246, 244));
        g.setColorAt(1, QColor(226, 206, 204));
        p.fillRect(rect(), g);
        // At the fixed 496-pixel height, r is about 89 and the centre sits at y of about 208, so
        // the tip is near y = 39.
        const QPointF c(width() * 0.5, height() * 0.42);
        const double r = height() * 0.18;
        QPainterPath drop;
        drop.moveTo(c.x(), c.y() - r * 1.9);
        drop.cubicTo(c.x() + r * 0.25, c.y() - r * 1.1, c.x() + r, c.y() - r * 0.5, c.x() + r, c.y());
        drop.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 0, -180);
        drop.cubicTo(c.x() - r, c.y() - r * 0.5, c.x() - r * 0.25, c.y() - r * 1.1, c.x(), c.y() - r * 1.9);
        QRadialGradient rg(c.x() - r * 0.3, c.y() - r * 0.3, r * 1.6);
        rg.setColorAt(0, QColor(214, 40, 40));
        rg.setColorAt(1, QColor(120, 0, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(rg);
        p.drawPath(drop);
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawEllipse(QPointF(c.x() - r * 0.4, c.y() - r * 0.2), r * 0.18, r * 0.28);
        QFont f = font();
        f.setPixelSize(int(height() * 0.09));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(110, 10, 20));
        p.drawText(QRectF(0, c.y() + r * 1.2, width(), height() * 0.12), Qt::AlignCenter, QStringLiteral("Cruorix"));
        f.setPixelSize(int(height() * 0.035));
        f.setBold(false);
        p.setFont(f);
        p.setPen(QColor(90, 60, 60));
        p.drawText(QRectF(0, c.y() + r * 1.2 + height() * 0.12, width(), height() * 0.06), Qt::AlignCenter,
                   QStringLiteral("Banco de Sangue e Agência Transfusional"));
    }
};

// A sunken, centred status-bar panel in 15-pixel Tahoma.
QLabel *painel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(15);
    l->setFont(f);
    return l;
}

} // namespace

QString TfrmMenuPrincipal::caption() { return QStringLiteral("Cruorix  Ver. 1.0  Atualizada em 15/06/2021"); }

TfrmMenuPrincipal::TfrmMenuPrincipal(bool pedirLogin, QWidget *parent) : QMainWindow(parent), m_pedirLogin(pedirLogin)
{
    setObjectName(QStringLiteral("TfrmMenuPrincipal"));
    setWindowTitle(caption());
    // This hint, the fixed-size background and the SetFixedSize constraint at the end together
    // keep the window from being resized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto *fundo = new Fundo(this);
    fundo->setFixedSize(784, 496);
    setCentralWidget(fundo);

    for (const MenuGroup &g : menuPrincipal()) {
        QMenu *menu = menuBar()->addMenu(g.title);
        for (const MenuCommand &c : g.commands) {
            if (c.mode == OpenMode::Separator) {
                menu->addSeparator();
                continue;
            }
            QAction *a = menu->addAction(c.title);
            // The tag property is what aplicaPermissoes matches against the user's permission
            // list.
            a->setProperty("tag", c.tag);
            // The action keeps a pointer into the static menu table, which lives for the whole
            // program; definicao turns it back into the command.
            a->setData(QVariant::fromValue(static_cast<const void *>(&c)));
            connect(a, &QAction::triggered, this, [this, a] { abrir(a); });
            m_comandos << a;
        }
    }

    lblUsuario = painel(this);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    QFont bold = lblUsuario->font();
    bold.setBold(true);
    lblUsuario->setFont(bold);
    lblUsuario->setStyleSheet(QStringLiteral("color: red"));
    hora = painel(this);
    hora->setObjectName(QStringLiteral("hora"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(lblUsuario, 2);
    statusBar()->addWidget(painel(this), 1);
    statusBar()->addWidget(hora, 2);
    m_relogio = new QTimer(this);
    m_relogio->setInterval(1000);
    connect(m_relogio, &QTimer::timeout, this, &TfrmMenuPrincipal::atualizaRelogio);
    m_relogio->start();
    // Filled once directly so the clock shows before the first one-second tick.
    atualizaRelogio();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmMenuPrincipal::atualizaRelogio()
{
    hora->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

QAction *TfrmMenuPrincipal::comando(const QString &title) const
{
    // Matches the title as shown, accelerator mark included, and returns the first match.
    for (QAction *a : m_comandos)
        if (a->text() == title)
            return a;
    return nullptr;
}

const MenuCommand &TfrmMenuPrincipal::definicao(QAction *action) const
{
    return *static_cast<const MenuCommand *>(action->data().value<const void *>());
}

void TfrmMenuPrincipal::desabilitaComandos()
{
    for (QAction *a : std::as_const(m_comandos))
        a->setEnabled(false);
}

void TfrmMenuPrincipal::aplicaPermissoes(const QString &lista)
{
    for (QAction *a : std::as_const(m_comandos))
        a->setEnabled(PertenceLista(lista, QString::number(a->property("tag").toInt())));
}

bool TfrmMenuPrincipal::mostraLogin()
{
    // Disabled first so nothing stays usable from the previous user while the dialog is open or
    // after a cancelled login.
    desabilitaComandos();
    TfrmAcesso login(this);
    connect(&login, &TfrmAcesso::loginEfetuado, this, [this](const QString &permissoes, const QString &usuario) {
        aplicaPermissoes(permissoes);
        lblUsuario->setText(usuario);
    });
    login.exec();
    // A login that did not succeed ends the program.
    if (!login.logado()) {
        encerra();
        return false;
    }
    return true;
}

bool TfrmMenuPrincipal::descartaAlteracoes()
{
    // Every dataset still in edit, from any window, is cancelled together after one confirmation.
    // Declining keeps them all and stops the caller.
    const QList<db::Dataset *> pendentes = db::Dataset::editing();
    if (pendentes.isEmpty())
        return true;
    if (!msgConfirma(kMsgDescartarAlteracoes))
        return false;
    for (db::Dataset *d : pendentes)
        d->cancel();
    return true;
}

bool TfrmMenuPrincipal::fechaJanelas()
{
    // Collected as guarded pointers before anything closes, since closing one window may delete
    // another.
    QList<QPointer<QWidget>> abertas;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType tipo = w->windowType();
        // Popups, tooltips and splash screens are not windows the user closes.
        if (w != this && w->isVisible() && tipo != Qt::Popup && tipo != Qt::ToolTip && tipo != Qt::SplashScreen)
            abertas << w;
    }
    if (!descartaAlteracoes())
        return false;
    bool todas = true;
    for (const QPointer<QWidget> &w : std::as_const(abertas)) {
        if (!w)
            continue; // closed with another one
        const bool liberaAoFechar = w->testAttribute(Qt::WA_DeleteOnClose); // close() clears it
        w->close();
        if (!w)
            continue;
        // The result turns false, which stops mudaUsuario before the login.
        if (w->isVisible())
            todas = false; // it said why itself
        else if (liberaAoFechar)
            delete w.data(); // now, so its slot in the registry is free for the next user
    }
    return todas;
}

bool TfrmMenuPrincipal::mudaUsuario()
{
    if (!fechaJanelas())
        return false;
    return mostraLogin();
}

void TfrmMenuPrincipal::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Only on first show; a later show event, such as after restoring the window, does not ask for
    // a login again.
    if (m_primeiraVez) {
        m_primeiraVez = false;
        desabilitaComandos();
        if (m_pedirLogin)
            QTimer::singleShot(0, this, [this] { mostraLogin(); });
    }
}

void TfrmMenuPrincipal::abrir(QAction *action)
{
    const MenuCommand &c = definicao(action);
    // Other modes, such as Nothing, do nothing here.
    switch (c.mode) {
    case OpenMode::Quit:
        encerra();
        break;
    case OpenMode::Login:
        mudaUsuario();
        break;
    case OpenMode::Show:
    case OpenMode::Modal:
        openWindow(c, this);
        break;
    default:
        break;
    }
}

void TfrmMenuPrincipal::encerra()
{
    // Guards against re-entry: closeAllWindows closes this window, and its closeEvent calls
    // encerra again.
    if (m_encerrando || !descartaAlteracoes())
        return;
    m_encerrando = true;
    emit encerrarPrograma(); // the program's loop ends on it
    QApplication::closeAllWindows();
}

void TfrmMenuPrincipal::closeEvent(QCloseEvent *e)
{
    // closing the main window ends the program, once the changes still pending may go
    if (!m_encerrando && !descartaAlteracoes()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
    // Closing by the title bar ends the program by the same path as the Quit command.
    encerra();
}
