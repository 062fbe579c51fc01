#pragma once
#include "core/WindowBase.h"

#include <memory>

class QLineEdit;
class QPushButton;
class TEtiqLiberacao;

// The read-only groups both release windows show for the row read.
struct GruposLiberacao {
    QLineEdit *GS, *DFRACO, *ANTICORPO1, *ANTICORPO2;
    QLineEdit *PRODUTO, *VALIDADE, *PESO, *VOLUME, *SEQFRACIONA, *SITUACAO;
    QLineEdit *NBOLSA, *NOME, *RG, *TIPODOACAO, *TIPOBOLSA, *DATADOACAO, *COLVOLUME;
};

// Release routine 1: the product number and the collection bag number are read (typed or
// scanned); leaving the bag number runs the checks; a bag that passes gets its first release
// mark and its release label; a bag that must not be used is discarded on confirmation.
class TfrmLiberacao : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmLiberacao(QWidget *parent = nullptr);
    ~TfrmLiberacao() override;

    QLineEdit *BolsaProduto, *BolsaColeta;
    QPushButton *btnFiltrar, *btnDesistir;
    GruposLiberacao g;
    std::unique_ptr<TEtiqLiberacao> etiqueta;   // qrLiberacao, qrSorol and the label

public slots:
    void verifica();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fechaRegistro();
    bool m_verificando = false;
};

// Release routine 2: the bag number of the release label, the product number and the
// collection bag number; both bag numbers must match; the component becomes "Liberada".
class TfrmLiberacao2 : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmLiberacao2(QWidget *parent = nullptr);
    ~TfrmLiberacao2() override;

    QLineEdit *BolsaExterna, *BolsaProduto, *BolsaColeta;
    QPushButton *btnDesistir;
    GruposLiberacao g;
    std::unique_ptr<TEtiqLiberacao> etiqueta;

public slots:
    void verifica();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fechaRegistro();
    bool m_verificando = false;
};
