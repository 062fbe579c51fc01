#pragma once
// Ambulatory care without widgets: finding donors, the decision of a release, and the
// writes on the donation. Only the notes, the release date, the status (by a release) and
// the incident columns are ever written; each write sends only what changed, and a release
// moves the status only from the value read.
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

extern const QString kMsgDoadorNaoEncontrado;   // "Não foi possível encontrar doador!"
extern const QString kMsgSemPermissaoLiberar;   // "Senha sem permissão para Liberar Doação!"
extern const QString kMsgConfirmaSalvar;        // "Atenção! Deseja realmente Salvar Informações?"
extern const QString kMsgConfirmaLiberar;       // "Atenção! Deseja realmente Liberar Doacao?"
extern const QString kMsgOperacaoSucesso;       // "Operação Realizada com sucesso!"
extern const QString kMsgErroProcessar;         // "Erro ao processar!"

enum class BuscaDoador { NBolsa, RG, Nome, Matricula };

// Donors (persons with Doador "S" and at least one donation) found by the way chosen,
// ordered by name. 'valor' is the typed number (bag, RG, number) or the chosen person's
// code for Nome; anything that is not a number finds nobody.
QList<int> LocalizaDoadores(db::Transaction &tr, BuscaDoador busca, const QString &valor);

// What "Liberar Doação" does: refuse a user who is not an administrator, do nothing without
// a pending edit and an observation, otherwise ask.
enum class AcaoLiberacao { SemPermissao, Nada, Confirmar };
AcaoLiberacao DecideLiberacao(bool administrador, bool alterado, const QString &observacao);

// The columns the notes tabs edit.
struct NotasDoacao {
    QString observacoes, observacoes2;
    QDate dataLiberado;
    bool operator==(const NotasDoacao &) const = default;
};

// Writes the notes that changed from 'lidas' (never the status); throws
// DbError::staleRow when the donation is gone.
void GravaNotas(db::Transaction &tr, int codDoacao, const NotasDoacao &lidas, const NotasDoacao &novas);

// Releases the donation: STATUS "L" only while it still holds 'statusLido', with the notes
// that changed; throws DbError::staleRow when another workstation moved it first.
void LiberaDoacao(db::Transaction &tr, int codDoacao, const QString &statusLido, const NotasDoacao &lidas,
                  const NotasDoacao &novas);

// Copies the donation's collection incident (reasons, text, release date) into it; false
// when the donation has no incident.
bool CopiaIntercorrencia(db::Transaction &tr, int codDoacao);


// Whether the user holds the administrator right now (read from the users table, so a right
// withdrawn since the login no longer counts); 0, an unknown user: no.
bool UsuarioAdministrador(db::Transaction &tr, int codUsuario);

// Donors (with at least one donation) whose name starts with 'inicio', by name, at most 'limite'.
struct DoadorPorNome {
    int controle = 0;
    QString nome, rg;
};
QList<DoadorPorNome> DoadoresPorNome(db::Transaction &tr, const QString &inicio, int limite = 30);

// The statements of the donor's follow-up (one parameter each: :xCodDoador or :xControle).
extern const QString kSqlAmbDoador;        // the donor
extern const QString kSqlAmbHistorico;     // the donor's history (P_Historico)
extern const QString kSqlAmbDoacao;        // the donation shown
extern const QString kSqlAmbFracionamento; // its products, with the receiver of each bag issued
extern const QString kSqlAmbSorologia;     // its serology
