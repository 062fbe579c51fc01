#pragma once
#include "core/WindowBase.h"

#include <QVariant>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Fractionation routine 2: one component bag read by its stock code, weighed; the volume
// follows from the weight by the tare and density of its kind; a visual inspection note.
class TfrmFracionamento2 : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmFracionamento2(QWidget *parent = nullptr);
    ~TfrmFracionamento2() override;

    // The row read (qrFracRotina2).
    struct Componente {
        bool lido = false;
        int codEstoque = 0;
        int codProduto = 0;
        QString tipoBolsa;
        int codMotivoDoacao = 0;
        QVariant minVolume;
    };
    Componente componente;

    QLineEdit *CodProduto;
    QPushButton *btnFiltrar;
    QLineEdit *edtNBolsa, *edtDoador, *edtProduto, *edtTipoBolsa;
    QLineEdit *PESO, *VOLUME;
    QPlainTextEdit *AVALIACAO_VISUAL;
    QPushButton *btnSalvar, *btnDesistir, *btnSair;

    bool emEdicao() const { return m_editando; }
    bool hasPendingEdits() const override { return m_editando; }
    void discardEdits() override;

public slots:
    void btnFiltrarClick();
    void btnSalvarClick();
    void btnDesistirClick();
    // The volume of the typed weight; false (message shown, nothing changed) when refused.
    bool calculaVolume();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fechaRegistro();
    void editando();

    bool m_editando = false;
    bool m_carregando = false;
};
