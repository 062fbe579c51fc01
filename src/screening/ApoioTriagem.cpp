/*
 * Screening helpers: a permission check against the main menu, a modal show that waits in a local
 * event loop, and MedidasBinder, which keeps numeric line edits and dataset columns in step in
 * both directions. The binder reloads every edit on the dataset's navigation and state signals,
 * and writes typed text back through edit and setValue. m_loading stops the binder's own writes
 * from echoing back into the edits, and m_escrevendo keeps the edit being typed in from being
 * rewritten. CriaCamposExameFisico puts the exam's measures on the binder and the other fields on
 * a DataBinder.
 */
#include "ApoioTriagem.h"
#include "RegrasTriagem.h"

#include "core/DataBinding.h"
#include "core/Menu.h"
#include "core/MenuPrincipal.h"
#include "core/Messages.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QRegularExpressionValidator>

bool PermitidoPeloMenu(const QString &windowClass)
{
    // A class that no menu command opens is allowed outright. Otherwise an enabled action in an
    // open main-menu window is required, so with no main menu open the answer is false.
    bool temComando = false;
    for (const MenuGroup &g : menuPrincipal())
        for (const MenuCommand &c : g.commands)
            temComando = temComando || c.window == windowClass;
    if (!temComando)
        return true;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<TfrmMenuPrincipal *>(w);
        if (!menu)
            continue;
        for (QAction *a : menu->comandos())
            if (menu->definicao(a).window == windowClass && a->isEnabled())
                return true;
    }
    return false;
}

void MostraModal(QWidget *w)
{
    // The guard detects a window deleted while the loop runs, so the filter is removed only from a
    // window that still exists.
    QPointer<QWidget> janela(w);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->raise();
    w->activateWindow();
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    // a window kept after closing (no delete on close) ends the wait when the program hides
    // it; minimizing it (a hide by the window system) does not
    class Fim : public QObject {
    public:
        Fim(QEventLoop *l) : m_loop(l) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide && !e->spontaneous())
                m_loop->quit();
            // Returning false lets the hide reach the window as usual.
            return false;
        }
        QEventLoop *m_loop;
    } fim(&loop);
    w->installEventFilter(&fim);
    loop.exec();
    // fim lives on this stack frame, so it is taken off a window that outlives the call.
    if (janela)
        janela->removeEventFilter(&fim);
}

MedidasBinder::MedidasBinder(db::Dataset &ds, QObject *parent) : QObject(parent), m_ds(&ds)
{
    for (auto sig : {&db::Dataset::afterScroll, &db::Dataset::afterInsert, &db::Dataset::afterEdit,
                     &db::Dataset::afterCancel, &db::Dataset::afterPost, &db::Dataset::afterOpen,
                     &db::Dataset::afterClose})
        connect(&ds, sig, this, &MedidasBinder::load);
    // This handler is ignored while the binder itself writes or loads. Otherwise every edit bound
    // to the changed column, compared case-insensitively, is refreshed, except an edit holding
    // focus, so the user's typing is not replaced.
    connect(&ds, &db::Dataset::fieldChanged, this, [this](const QString &f) {
        if (m_loading)
            return;
        for (Link &l : m_links)
            if (l.edit && l.field.compare(f, Qt::CaseInsensitive) == 0 && !l.edit->hasFocus()) {
                m_loading = true;
                l.edit->setText(TextoMedida(m_ds->value(l.field)));
                l.invalido = false;
                m_loading = false;
            }
    });
}

QLineEdit *MedidasBinder::bind(QLineEdit *edit, const QString &field, const QString &nome)
{
    // The pattern allows up to five integer digits and three decimals, for example "12345,678",
    // and "123456" cannot be typed. Partial texts such as "," or an empty text still pass and are
    // left to LeMedida.
    static const QRegularExpression numero(QStringLiteral("\\d{0,5}([.,]\\d{0,3})?"));
    edit->setValidator(new QRegularExpressionValidator(numero, edit));
    m_links.append({edit, field, nome, false});
    // The lambda keeps the index rather than a reference because later appends can move the
    // QList's elements.
    const int i = int(m_links.size()) - 1;
    connect(edit, &QLineEdit::textEdited, this, [this, i](const QString &t) {
        Link &l = m_links[i];
        // With no open row, the typed text stays in the edit and nothing is written.
        if (m_loading || !m_ds->isOpen() || m_ds->rowCount() == 0)
            return;
        QVariant v;
        l.invalido = !LeMedida(t, &v);
        if (l.invalido)
            return;
        // the field being typed into keeps its text and cursor
        m_escrevendo = i;
        m_loading = true;
        try {
            if (!m_ds->isEditing())
                m_ds->edit();
            m_ds->setValue(l.field, v);
        } catch (...) {
            m_loading = false;
            m_escrevendo = -1;
            throw;
        }
        m_loading = false;
        m_escrevendo = -1;
    });
    load();
    return edit;
}

void MedidasBinder::load()
{
    // The previous flag is restored rather than cleared, so a load triggered during a write (by
    // edit or setValue) leaves the write's m_loading set.
    const bool carregando = m_loading;
    m_loading = true;
    for (int i = 0; i < m_links.size(); ++i) {
        Link &l = m_links[i];
        if (!l.edit || i == m_escrevendo)
            continue;
        // An edit is blank when the dataset is closed, lacks the column or has no rows. Any
        // pending invalid mark is dropped along with the old text.
        const bool on = m_ds->isOpen() && m_ds->fieldIndex(l.field) >= 0 && m_ds->rowCount() > 0;
        l.edit->setText(on ? TextoMedida(m_ds->value(l.field)) : QString());
        l.invalido = false;
    }
    m_loading = carregando;
}

bool MedidasBinder::verifica()
{
    // Fields are checked in bind order, so the earliest-bound invalid field is the one reported
    // and focused.
    for (const Link &l : std::as_const(m_links)) {
        if (!l.edit || !l.invalido)
            continue;
        msgAviso(QStringLiteral("'%1' não é um valor válido para o campo %2!").arg(l.edit->text(), l.nome));
        l.edit->setFocus();
        return false;
    }
    return true;
}

CamposExameFisico CriaCamposExameFisico(QWidget *grupo, DataBinder *binder, MedidasBinder *medidas)
{
    auto campo = [grupo](const QString &nome) {
        auto *e = new QLineEdit(grupo);
        e->setObjectName(nome);
        return e;
    };
    CamposExameFisico c;
    // The binding order here is the order verifica reports in: weight, height, temperature, then
    // HT/HB.
    c.peso = medidas->bind(campo(QStringLiteral("edtPeso")), QStringLiteral("PESO"), QStringLiteral("Peso"));
    c.altura = medidas->bind(campo(QStringLiteral("edtAltura")), QStringLiteral("ALTURA"), QStringLiteral("Altura"));
    c.pressao = binder->bind(campo(QStringLiteral("edtPressao")), QStringLiteral("PRESSAO"));
    c.pressao->setMaxLength(10);
    c.pulso = binder->bind(campo(QStringLiteral("edtPulso")), QStringLiteral("PULSO"));
    c.pulso->setMaxLength(10);
    c.temperatura = medidas->bind(campo(QStringLiteral("edtTemperatura")), QStringLiteral("TEMPERATURA"),
                                  QStringLiteral("Temperatura"));
    c.ht = medidas->bind(campo(QStringLiteral("edtHT")), QStringLiteral("HT"), QStringLiteral("HT/HB"));
    c.observacoes = binder->bind(campo(QStringLiteral("edtObservacoes")), QStringLiteral("OBSERVACOES"));
    c.observacoes->setMaxLength(500);
    return c;
}
