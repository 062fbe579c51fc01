#pragma once
#include "db/Dataset.h"

#include <QObject>

// The datasets of the clinical screening, shared by the screening list, the
// questionnaire and the result dialog.
class DadosTriagem : public QObject {
    Q_OBJECT
public:
    explicit DadosTriagem(QObject *parent = nullptr);
    ~DadosTriagem() override;

    // Donations waiting for the clinical screening (Transacao1). The questionnaire and
    // the result dialog edit its current row.
    db::Dataset qrTriagem;
    // The donor of the donation being screened (Transacao2).
    db::Dataset qrTriagemDoador;
    // The answers of the donation being screened, with their questions (Transacao2).
    db::Dataset qrRespQuest;
    // The donor's donations before the one being screened (Transacao2).
    db::Dataset qrHistoricoTriagem;

    // The list of one kind of donation (campaign or not).
    void listaPorTipo(bool campanha);
    // The donation of this number, when it still waits for its clinical screening.
    void listaPorNumero(int codDoacao);
    // Runs the list's select again with its current filter.
    void reabre();

    void abreDoador(int codDoador);
    void abreHistorico(int codDoador, int codDoacao);
};
