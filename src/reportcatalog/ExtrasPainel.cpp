/*
 * Adds the extras of two report panels, chosen by panel tag in criaExtrasPainel. The
 * immunohaematology extras show one lot field and one validity field per reagent, read the stored
 * values on the first transaction when built, and save them on the second. They also put the
 * current values into each run's filters. The serology extras add a button that exports NAT for
 * the date filter through a save dialog that escolheArquivoNat can replace.
 */
#include "ExtrasPainel.h"
#include "PanMapaImuno.h"
#include "Relatorios.h"

#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "db/Log.h"
#include "reports/ExportaGsmNat.h"
#include "reports/RelImuno.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Left empty by default, so exporta falls back to QFileDialog.
EscolheArquivoNat escolheArquivoNat;

namespace {

// The reagent lots: read when the panel opens, written back by "Salvar".
class ExtrasMapaImuno : public ExtrasPainel {
public:
    void monta(QWidget *painel, QFormLayout *form) override
    {
        auto *caixa = new QGroupBox(QStringLiteral("Reagentes"), painel);
        caixa->setObjectName(QStringLiteral("gbReagentes"));
        auto *grade = new QGridLayout(caixa);
        grade->setContentsMargins(6, 2, 6, 2);
        grade->setVerticalSpacing(1);
        for (int i = 0; i < Reagentes::kQtd; ++i) {
            const Reagentes::Reagente &r = Reagentes::lista()[i];
            // Five rows per group, each group three grid columns (name, lot, validity); reagent 7
            // goes to row 2, columns 3 to 5.
            const int linha = i % 5, coluna = (i / 5) * 3;
            auto *lote = new QLineEdit(caixa);
            // The suffix is colLote without its first four characters, shared by the lot and
            // validity names.
            lote->setObjectName(QStringLiteral("edtLote") + QString::fromLatin1(r.colLote).mid(4));
            lote->setMaxLength(20);
            lote->setPlaceholderText(QStringLiteral("Lote"));
            auto *validade = new QLineEdit(caixa);
            validade->setObjectName(QStringLiteral("edtValidade") + QString::fromLatin1(r.colLote).mid(4));
            // Two digits, a slash and four digits; an untouched field still returns the slash.
            validade->setInputMask(QStringLiteral("99/9999"));
            validade->setMaximumWidth(70);
            grade->addWidget(new QLabel(QString::fromUtf8(r.nome), caixa), linha, coluna);
            grade->addWidget(lote, linha, coluna + 1);
            grade->addWidget(validade, linha, coluna + 2);
            m_lote[i] = lote;
            m_validade[i] = validade;
        }
        btnSalvar = new QPushButton(QStringLiteral("Salvar"), caixa);
        btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
        btnSalvar->setAutoDefault(true);
        // The button spans rows 0 to 4 of column 6 and sits at their bottom.
        grade->addWidget(btnSalvar, 0, 6, 5, 1, Qt::AlignBottom);
        form->addRow(caixa);
        // The box is the context, so the connection ends when the box is destroyed.
        QObject::connect(btnSalvar, &QPushButton::clicked, caixa, [this] { salva(); });
        // On a read failure m_lidos keeps its default-constructed value; it is shown and then used
        // as the previous values for the first save.
        try {
            m_lidos = Reagentes::le(DM->Transacao1);
        } catch (const db::DbError &e) {
            qCWarning(lcDb) << "reagents not read:" << e.codes();
            msgAlerta(QStringLiteral("Erro: ") + textoErro(e));
        }
        mostra(m_lidos);
    }

    // Uses what the fields hold now, so a run prints edits that were never saved.
    void contribui(Filtros &f) const override { PanMapaImuno::poeReagentes(f, atuais()); }

private:
    void mostra(const Reagentes &r)
    {
        for (int i = 0; i < Reagentes::kQtd; ++i) {
            m_lote[i]->setText(r.lote[i]);
            m_validade[i]->setText(r.validade[i]);
        }
    }
    Reagentes atuais() const
    {
        Reagentes r;
        for (int i = 0; i < Reagentes::kQtd; ++i) {
            r.lote[i] = m_lote[i]->text().trimmed();
            // an empty masked field reads as its separator alone
            const QString v = m_validade[i]->text();
            // Any other text, partly filled included, is kept as typed and untrimmed.
            r.validade[i] = v.trimmed() == QLatin1String("/") ? QString() : v;
        }
        return r;
    }
    void salva()
    {
        const Reagentes novos = atuais();
        // m_lidos changes only when the save reports success, so after a failure the next save is
        // again given the last values that were read or saved.
        if (novos.salva(DM->Transacao2, m_lidos))
            m_lidos = novos;
    }

    // Filled by monta; mostra and atuais dereference them, so they must run only after monta.
    QLineEdit *m_lote[Reagentes::kQtd] = {};
    QLineEdit *m_validade[Reagentes::kQtd] = {};
    QPushButton *btnSalvar = nullptr;
    Reagentes m_lidos;
};

// The NAT export of the map's date.
class ExtrasMapaSorologico : public ExtrasPainel {
public:
    explicit ExtrasMapaSorologico(TfrmRelatorios *janela) : m_janela(janela) {}

    void monta(QWidget *painel, QFormLayout *form) override
    {
        auto *btn = new QPushButton(QStringLiteral("Exp. GSM NAT"), painel);
        btn->setObjectName(QStringLiteral("btnExpGsmNat"));
        btn->setAutoDefault(true);
        auto *linha = new QHBoxLayout;
        linha->addStretch();
        linha->addWidget(btn);
        form->addRow(linha);
        QObject::connect(btn, &QPushButton::clicked, painel, [this] { exporta(); });
    }

private:
    void exporta()
    {
        // One day only: the filter date is both the start and the end of the export.
        const QDate data = m_janela->filtros().value(QStringLiteral("data")).toDate();
        gsmnat::exporta(
            DM->Transacao1, data, data, DM->usuarioLogado(), [] { return DM->DataHoraServidor(); },
            [this](const QString &proposto) {
                return escolheArquivoNat ? escolheArquivoNat(m_janela, proposto)
                                         : QFileDialog::getSaveFileName(m_janela, QStringLiteral("Exp. GSM NAT"), proposto,
                                                                        QStringLiteral("Arquivo texto (*.TXT)"));
            });
    }

    TfrmRelatorios *m_janela;
};

} // namespace

std::unique_ptr<ExtrasPainel> criaExtrasPainel(const QString &tag, TfrmRelatorios *janela)
{
    // Tags are compared exactly, case included; any other tag has no extras.
    if (tag == QLatin1String("panMapaImuno"))
        return std::make_unique<ExtrasMapaImuno>();
    if (tag == QLatin1String("panMapaSorologico"))
        return std::make_unique<ExtrasMapaSorologico>(janela);
    return nullptr;
}
