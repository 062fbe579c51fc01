#pragma once
// What the stock windows share: the product and bag number fields, the read-only groups
// of the bag found ("Doação", "Imunohematologia", "Bolsa"), its query, and the write
// helper whose failure text is "Erro: " with the reason.
#include "db/Database.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantHash>
#include <functional>

class QEvent;
class QLineEdit;
class QObject;
class QVBoxLayout;
class QWidget;

namespace estoque {

// A number field ("Bolsa Produto", "Bolsa Coleta"): integers only, starting at 0.
QLineEdit *campoNumero(QWidget *pai, const QString &nome);
// A read-only field left out of the tab order.
QLineEdit *campoLeitura(QWidget *pai, const QString &nome);

// The bag found by its collection bag number and product number, as one row of named
// values (empty when none). iniciais: the donor's initials in place of his name and RG.
QVariantHash leBolsa(db::Transaction &tr, int nBolsa, int codEstoque);

struct PainelBolsa {
    // "Doação"
    QLineEdit *NBOLSA, *NOME, *RG, *TIPODOACAO, *TIPOBOLSA, *DATADOACAO, *COLVOLUME;
    // "Imunohematologia"
    QLineEdit *GS, *DFRACO, *ANTICORPO1, *ANTICORPO2;
    // "Bolsa"
    QLineEdit *DESCRICAO, *VALIDADE, *PESO, *VOLUME, *SEQFRACIONA, *SITUACAO;

    // Builds the three groups into the layout; iniciais shows "Iniciais do Doador" in place
    // of the donor's name and RG.
    void cria(QWidget *pai, QVBoxLayout *lay, bool iniciais);
    void mostra(const QVariantHash &b);
    void limpa() { mostra({}); }

private:
    bool m_iniciais = false;
};

// True when the event is the field losing the focus to another field of its window (not to
// a message box or another window).
bool saindoDoCampo(QObject *watched, QEvent *event, QLineEdit *campo);

// Runs a write inside a write guard and commits it; on failure rolls back and shows the
// shared text of a conflict (another workstation acted first...) or "Erro: " with the reason.
bool gravaComErro(db::Transaction &tr, const std::function<void()> &work);

} // namespace estoque
