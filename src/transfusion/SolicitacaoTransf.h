/*
 * Declares the request window: public widgets, the incluir, salvar, cancelar and excluir actions,
 * and the edit state that WindowBase queries through hasPendingEdits and clears through
 * discardEdits. Private state keeps the rows as read, in step with the grid, and the index of the
 * row shown, which salvar and excluir use to find the key.
 */
#pragma once
#include "core/WindowBase.h"

#include <QDate>
#include <QVariantHash>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// The transfusion and reservation requests of one patient, opened from the person window.
class TfrmSolicitacao_Transf : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmSolicitacao_Transf(int codPaciente, QWidget *parent = nullptr);

    enum class Estado { Consulta, Insercao, Edicao };
    Estado estado() const { return m_estado; }
    int codPaciente() const { return m_codPaciente; }

    bool hasPendingEdits() const override { return m_estado != Estado::Consulta; }
    void discardEdits() override;

    QTableWidget *grdSolicitacoes = nullptr;
    QLineEdit *edtData = nullptr;
    QToolButton *btnCalendario = nullptr;
    QComboBox *cboTipo = nullptr, *cboHospital = nullptr, *cboMedico = nullptr;
    QPlainTextEdit *memProdutos = nullptr;
    QPushButton *btnIncluir = nullptr, *btnSalvar = nullptr, *btnCancelar = nullptr, *btnExcluir = nullptr,
                *btnSair = nullptr;

    void incluir();
    bool salvar();
    void cancelar();
    void excluir();

private:
    void abre(int selecionar = 0);
    void mostra(int row);
    void alterado();
    QVariantHash valores() const;

    int m_codPaciente = 0;
    Estado m_estado = Estado::Consulta;
    bool m_carregando = false;
    QList<QVariantHash> m_linhas;   // as read, with CODSOLICITACAO
    // Index into m_linhas of the row shown; -1 when the form is empty or holds a new request.
    int m_atual = -1;
};
