/*
 * Builds the report window for one menu tag. It turns the panel's filter descriptions into
 * widgets, keeping one hash per widget kind keyed by filter name. filtros() reads those hashes
 * back into values, and mostraFiltros writes values into them and applies habilitado. Every widget
 * change goes through filtroMudou: read, let the report ajusta, show back. m_mostrando stops the
 * writes made while showing from starting another round. "Visualizar" passes the current values to
 * executaRelatorio.
 */
#include "Relatorios.h"
#include "ExecutaRelatorio.h"
#include "ExtrasPainel.h"

#include "core/DataModule.h"
#include "core/Janelas.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "db/Dataset.h"
#include "db/Log.h"
#include "reports/DataRel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Date fields use the same dd/MM/yyyy format that rel::data prints and atribui accepts.
QDateEdit *campoData(QWidget *pai, const QString &nome)
{
    auto *d = new QDateEdit(pai);
    d->setObjectName(nome);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    return d;
}

QLineEdit *campoNumero(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    // The validator limits typing to digits from 0 to 999999999, so the field never holds a
    // negative or signed number.
    e->setValidator(new QIntValidator(0, 999999999, e));
    e->setMaximumWidth(110);
    return e;
}
} // namespace

// m_rel is null when the tag has no registered panel; montaPainel then leaves an empty group box
// with no filters and no button.
TfrmRelatorios::TfrmRelatorios(const QString &tag, QWidget *parent)
    : WindowBase(parent), m_tag(tag), m_rel(criaRelatorio(tag))
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmRelatorios"));
    setWindowTitle(QStringLiteral("Relatórios"));
    montaPainel();
    enterAsTab();
}

TfrmRelatorios::~TfrmRelatorios() = default;

// The menu option is the panel tag, so each menu item builds its own window.
QWidget *TfrmRelatorios::cria(QWidget *owner, const MenuCommand &command)
{
    return new TfrmRelatorios(command.option, owner);
}

void TfrmRelatorios::montaPainel()
{
    auto *lay = new QVBoxLayout(this);
    painel = new QGroupBox(this);
    painel->setObjectName(m_tag);
    lay->addWidget(painel);
    // Nothing past this point can run without a report, which is why the later code uses m_rel
    // without checks.
    if (!m_rel) {
        qCWarning(lcUi) << "report window without a panel for" << m_tag;
        return;
    }
    painel->setTitle(m_rel->titulo());
    auto *form = new QFormLayout(painel);
    for (const FiltroRelatorio &fl : m_rel->filtros()) {
        QWidget *linha = new QWidget(painel);
        auto *hl = new QHBoxLayout(linha);
        hl->setContentsMargins(0, 0, 0, 0);
        QList<QWidget *> widgets;
        // Widgets take the filter's objectName when set, otherwise its key. Two-part filters add
        // "1" and "2", so the period fields are "dtPeriodo1" and "dtPeriodo2".
        const QString nome = fl.objectName.isEmpty() ? fl.chave : fl.objectName;
        switch (fl.tipo) {
        case FiltroRelatorio::Tipo::Periodo:
        case FiltroRelatorio::Tipo::Intervalo: {
            const bool datas = fl.tipo == FiltroRelatorio::Tipo::Periodo;
            QWidget *a = datas ? static_cast<QWidget *>(campoData(linha, nome + QStringLiteral("1")))
                               : campoNumero(linha, nome + QStringLiteral("1"));
            QWidget *b = datas ? static_cast<QWidget *>(campoData(linha, nome + QStringLiteral("2")))
                               : campoNumero(linha, nome + QStringLiteral("2"));
            hl->addWidget(a);
            hl->addWidget(new QLabel(QStringLiteral("à"), linha));
            hl->addWidget(b);
            hl->addStretch();
            if (datas) {
                // Both ends are registered under their own keys, so filtros() and mostraFiltros
                // handle d1 and d2 as two separate date values.
                m_datas.insert(fl.chave, static_cast<QDateEdit *>(a));
                m_datas.insert(fl.chave2, static_cast<QDateEdit *>(b));
            } else {
                m_numeros.insert(fl.chave, static_cast<QLineEdit *>(a));
                m_numeros.insert(fl.chave2, static_cast<QLineEdit *>(b));
            }
            widgets = {a, b};
            break;
        }
        case FiltroRelatorio::Tipo::Data: {
            QDateEdit *d = campoData(linha, nome);
            hl->addWidget(d);
            hl->addStretch();
            m_datas.insert(fl.chave, d);
            widgets = {d};
            break;
        }
        case FiltroRelatorio::Tipo::Lista: {
            auto *c = new QComboBox(linha);
            c->setObjectName(nome);
            c->setMinimumWidth(280);
            // The leading blank item has null data, the "none chosen" value that padroes and
            // atribui use for lists.
            c->addItem(QString(), QVariant());
            // The list is read once, when the window is built. On a database error the user is
            // alerted, and the combo keeps the blank item plus any rows added before the failure.
            try {
                db::Dataset ds(DM->Transacao1);
                ds.setSelectSql(fl.sqlLista);
                ds.open();
                for (ds.first(); !ds.eof(); ds.next())
                    c->addItem(ds.value(1).toString(), ds.value(0));
            } catch (const db::DbError &e) {
                qCWarning(lcDb) << "report list failed:" << e.codes();
                msgAlerta(textoErro(e));
            }
            hl->addWidget(c, 1);
            m_listas.insert(fl.chave, c);
            widgets = {c};
            break;
        }
        case FiltroRelatorio::Tipo::Opcoes: {
            auto *g = new QButtonGroup(linha);
            // Each button's id and name suffix is its position in opcoes. The value stored is the
            // button text, not the id.
            for (int i = 0; i < fl.opcoes.size(); ++i) {
                auto *rb = new QRadioButton(fl.opcoes.at(i), linha);
                rb->setObjectName(nome + QString::number(i));
                g->addButton(rb, i);
                hl->addWidget(rb);
                widgets << rb;
            }
            hl->addStretch();
            m_opcoes.insert(fl.chave, g);
            break;
        }
        case FiltroRelatorio::Tipo::Texto: {
            auto *e = new QLineEdit(linha);
            e->setObjectName(nome);
            hl->addWidget(e, 1);
            m_textos.insert(fl.chave, e);
            widgets = {e};
            break;
        }
        case FiltroRelatorio::Tipo::Marca: {
            auto *c = new QCheckBox(fl.rotulo, linha);
            c->setObjectName(nome);
            hl->addWidget(c);
            hl->addStretch();
            m_marcas.insert(fl.chave, c);
            widgets = {c};
            break;
        }
        }
        // Each filter's widgets are recorded under its first key only. habilitado is therefore
        // asked once for a Periodo or Intervalo, and the answer enables or disables both ends.
        m_widgetsDoFiltro.insert(fl.chave, widgets);
        // A check box already shows its label, so its form row gets none.
        form->addRow(fl.tipo == FiltroRelatorio::Tipo::Marca ? QString() : fl.rotulo, linha);
    }

    // Extras are built after the filters, so their rows come below them and above the button.
    m_extras = criaExtrasPainel(m_tag, this);
    if (m_extras)
        m_extras->monta(painel, form);

    btnVisualizar = new QPushButton(QStringLiteral("Visualizar"), painel);
    btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
    btnVisualizar->setAutoDefault(true);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnVisualizar);
    form->addRow(botoes);
    connect(btnVisualizar, &QPushButton::clicked, this, &TfrmRelatorios::btnVisualizarClick);

    // Defaults are shown before the change signals are connected, so filling the widgets does not
    // call ajusta.
    mostraFiltros(m_rel->padroes(DM->DataSistema));

    // a change may change other filters or what can be changed
    for (auto it = m_datas.cbegin(); it != m_datas.cend(); ++it)
        connect(it.value(), &QDateEdit::dateChanged, this, [this, k = it.key()] { filtroMudou(k); });
    for (auto it = m_listas.cbegin(); it != m_listas.cend(); ++it)
        connect(it.value(), &QComboBox::currentIndexChanged, this, [this, k = it.key()] { filtroMudou(k); });
    for (auto it = m_opcoes.cbegin(); it != m_opcoes.cend(); ++it)
        connect(it.value(), &QButtonGroup::idClicked, this, [this, k = it.key()] { filtroMudou(k); });
    for (auto it = m_numeros.cbegin(); it != m_numeros.cend(); ++it)
        connect(it.value(), &QLineEdit::textEdited, this, [this, k = it.key()] { filtroMudou(k); });
    for (auto it = m_textos.cbegin(); it != m_textos.cend(); ++it)
        connect(it.value(), &QLineEdit::textEdited, this, [this, k = it.key()] { filtroMudou(k); });
    for (auto it = m_marcas.cbegin(); it != m_marcas.cend(); ++it)
        connect(it.value(), &QCheckBox::toggled, this, [this, k = it.key()] { filtroMudou(k); });

    // An invalid QSize, the default, means the natural size, widened to at least 520 pixels.
    const QSize tamanho = m_rel->tamanhoJanela();
    if (tamanho.isValid())
        resize(tamanho);
    else
        resize(qMax(sizeHint().width(), 520), sizeHint().height());
}

// Values follow the types described in Relatorio.h. The extras contribute last and may overwrite
// any key.
Filtros TfrmRelatorios::filtros() const
{
    Filtros f;
    for (auto it = m_datas.cbegin(); it != m_datas.cend(); ++it)
        f.insert(it.key(), it.value()->date());
    for (auto it = m_listas.cbegin(); it != m_listas.cend(); ++it)
        f.insert(it.key(), it.value()->currentData());
    for (auto it = m_opcoes.cbegin(); it != m_opcoes.cend(); ++it) {
        QAbstractButton *b = it.value()->checkedButton();
        // With no button checked the value is an empty string.
        f.insert(it.key(), b ? b->text() : QString());
    }
    // An empty number field gives 0 here, the same value padroes uses for an Intervalo.
    for (auto it = m_numeros.cbegin(); it != m_numeros.cend(); ++it)
        f.insert(it.key(), it.value()->text().trimmed().toInt());
    for (auto it = m_textos.cbegin(); it != m_textos.cend(); ++it)
        f.insert(it.key(), it.value()->text());
    for (auto it = m_marcas.cbegin(); it != m_marcas.cend(); ++it)
        f.insert(it.key(), it.value()->isChecked());
    if (m_extras)
        m_extras->contribui(f);
    return f;
}

// Keys with no widget are ignored, so a partial map only touches the filters it names.
void TfrmRelatorios::mostraFiltros(const Filtros &f)
{
    // Each setter here emits a change signal. The flag makes filtroMudou ignore them, so ajusta is
    // not entered again while its result is being shown.
    m_mostrando = true;
    for (auto it = f.cbegin(); it != f.cend(); ++it) {
        const QString &k = it.key();
        if (QDateEdit *d = m_datas.value(k))
            d->setDate(it.value().toDate());
        else if (QComboBox *c = m_listas.value(k))
            c->setCurrentIndex(qMax(0, it.value().isNull() ? 0 : c->findData(it.value())));
        else if (QButtonGroup *g = m_opcoes.value(k)) {
            for (QAbstractButton *b : g->buttons())
                if (b->text() == it.value().toString())
                    b->setChecked(true);
        } else if (QLineEdit *n = m_numeros.value(k))
            n->setText(it.value().toInt() > 0 ? QString::number(it.value().toInt()) : QString());
        else if (QLineEdit *t = m_textos.value(k))
            t->setText(it.value().toString());
        else if (QCheckBox *m = m_marcas.value(k))
            m->setChecked(it.value().toBool());
    }
    for (auto it = m_widgetsDoFiltro.cbegin(); it != m_widgetsDoFiltro.cend(); ++it) {
        // Enabling is decided from the map passed in, not read back from the widgets. A partial
        // map therefore decides with the keys it lacks absent.
        const bool ativo = m_rel->habilitado(it.key(), f);
        for (QWidget *w : it.value())
            w->setEnabled(ativo);
    }
    m_mostrando = false;
}

void TfrmRelatorios::filtroMudou(const QString &chave)
{
    // Changes during mostraFiltros are dropped here; without this check each shown value would
    // trigger another read, ajusta and show.
    if (m_mostrando || !m_rel)
        return;
    Filtros f = filtros();
    m_rel->ajusta(f, chave);
    mostraFiltros(f);
}

void TfrmRelatorios::btnVisualizarClick()
{
    // Nothing runs without a report or the report data module.
    if (!m_rel || !DMRel)
        return;
    // The report is parented to this window before the run.
    DMRel->Relatorio.setParentWidget(this);
    executaRelatorio(*DMRel, *m_rel, filtros());
}

void registerReportCatalogWindows() { registerWindow<TfrmRelatorios>(&TfrmRelatorios::cria); }
