#pragma once
// The export file of a finished transfusion record: one service order for the outside
// laboratory system (the requesting entity, the patient, the physician, the request and
// one sample per bag on the record), as an ISO-8859-1 XML file with CRLF lines. Plain code
// shared by the transfusion window and cruorix-admin export-transfusion.
#include "db/Database.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

extern const QString kMsgSoTransfusaoFinalizada; // "Só é possível gerar arquivo para transfusão finalizada!"

// One row of the export query, every value already as it is written (dates DD/MM/YYYY).
struct LinhaExportacao {
    QString transfusaoId, dataSolicitacao, dataTransfusao, cid, entidadeId, pacienteId;
    QString pacienteNome, pacienteNasc, pacienteSexo, pacienteMatricula, pacienteIdentidade, pacienteCpf;
    QString pacienteEndereco, pacienteCep, pacienteTelefone, pacienteCelular, pacienteCidade, pacienteEstado;
    QString convenioId, convenioNome, medicoCrm, medicoNome;
    QString setorId = QStringLiteral("BAS");
    QString amostraId, amostraMaterial;
};

// An attribute value: "&", "<" and '"' as entities; a character outside ISO-8859-1 as a
// character reference; tab, line feed and carriage return as references (so a reader keeps
// them); other control characters, which XML cannot carry, left out.
QString valorAtributoXml(const QString &v);

// The whole file for these rows (none: empty), generated on dataGeracao (the server's date).
QByteArray arquivoExportacao(const QList<LinhaExportacao> &linhas, const QDate &dataGeracao);

// "Exp_Cruorix_<record>_<DDMMYYYYHHMMSS>.XML" at the server's date and time.
QString nomeArquivoExportacao(int controle, const QDateTime &servidor);

// The rows of the record, in the order of its lines (empty when the patient has no town or
// the town no state, or the record has no line).
QList<LinhaExportacao> linhasExportacao(db::Transaction &tr, int controle, const QString &codigoEntidade);

// The refusal of a record that is not finished (read now), or empty.
QString recusaExportacao(db::Transaction &tr, int controle);

struct ResultadoExportacao {
    enum Estado { Gravado, NaoFinalizada, SemDados, Erro } estado = Erro;
    QString mensagem;   // what to show the user (empty when written)
    int amostras = 0;   // rows written
    bool ok() const { return estado == Gravado; }
};

// Checks the record, reads its rows and writes the file to a temporary name beside it,
// renamed over 'arquivo' only when complete: a failure leaves no file and no partial one.
// Nothing is written to the database. codigoEntidade: the installation's four-digit code.
ResultadoExportacao exportaTransfusao(db::Transaction &tr, int controle, const QString &codigoEntidade,
                                      const QDate &dataGeracao, const QString &arquivo);
