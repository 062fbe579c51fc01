/*
 * Returns fixed SQL inserts that seed the report catalogue tests. Every key is a literal code, so
 * tests can look up each row by a known number. The rows link through those codes: donations point
 * at donors, serology lines and stock units point at donations, and the transfer and transfusion
 * items point at stock units. The request and all three transfusions name patient 92003. User 9201
 * is the typing operator on donation 92013, the operator of the transfer and the first person in
 * charge on every transfusion item.
 */
#pragma once
// A small blood bank for the report catalogue: two donors, a patient, five donations at
// their steps, serology results, stock units, a transfer, a request and three transfusion
// records (SUS with a reaction, another insurance, a unit only reserved).
#include <QStringList>

namespace catalogofixture {

// The statements are ordered so that each row comes after the rows its codes refer to. The user
// and the people come first, then donations, serology, stock, the transfer, the request, the
// transfusions and, last, their items. Running them in list order keeps that dependency;
// reordering could make inserts fail if the database checks those references. Each string is one
// complete statement without parameters.
inline QStringList sql()
{
    // Donor 92001 owns donations 92010 and 92012, and donor 92002 owns 92011 and 92013. Serology
    // covers only 92010 (exam 8 reactive and exam 9 not, both on sample 1) and 92011 (exam 9,
    // sample 1 not reactive, sample 2 inconclusive). Unit 93001 comes from 92011 and is the unit
    // sent by transfer 93101 to agency 6. Units 93002, 93003 and 93004, with products 2, 3 and 4,
    // all come from 92013. They are used in that order by items 94101, 94102 and 94103 of
    // transfusions 94001, 94002 and 94003, and the last unit is only reserved.
    return {
        QStringLiteral("insert into USUARIOS (CODUSUARIO, USUARIO) values (9201, 'TECNICA IMUNO')"),
        QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME, DOADOR, PACIENTE) values (92001, 'ANA MARIA SOUZA', 'S', 'N')"),
        QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME, DOADOR, PACIENTE) values (92002, 'BRUNO COSTA DIAS', 'S', 'N')"),
        QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME, DOADOR, PACIENTE, GRUPOSANGUINEO, FATORRH) "
                       "values (92003, 'JOAO PEREIRA LIMA', 'N', 'S', 4, 2)"),
        // awaiting the second sample, HBsAg reactive on the first
        QStringLiteral("insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, NBOLSA, SCOLETA, SSOROLOGIA, "
                       "SEGUNDAAMOSTRA, DATASOROLOGIA) values (92010, 92001, '2026-12-01', 1, 8001, 'L', 'AG', 'S', '2026-12-02')"),
        // released serology; its second sample inconclusive for HCV
        QStringLiteral("insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, NBOLSA, SCOLETA, SSOROLOGIA, "
                       "DATASOROLOGIA, DATASOROLOGIA2, DATASOROLIB, GRUPOSANGUINEO, FATORRH) "
                       "values (92011, 92002, '2026-12-01', 1, 8002, 'L', 'L', '2026-12-02', '2026-12-05', '2026-12-03', 1, 1)"),
        // collected, waiting for typing and serology
        QStringLiteral("insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, NBOLSA, SCOLETA, SSOROLOGIA, STIPAGEM, "
                       "TESTESOLUBILIDADE) values (92012, 92001, '2026-12-10', 1, 8003, 'L', 'AG', 'AG', 'Positivo')"),
        // typed
        QStringLiteral("insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, NBOLSA, SCOLETA, STIPAGEM, "
                       "DATAIMUNO, GRUPOSANGUINEO, FATORRH, DFRACO, ANTICORPO1, OP_TIPAGEM) "
                       "values (92013, 92002, '2026-12-10', 1, 8004, 'L', 'L', '2026-12-10', 3, 2, 'Negativo', 'Negativo', 9201)"),
        QStringLiteral("insert into SOROLOGIARESPOSTA (CODDOACAO, CODSOROLOGIA, AMOSTRA, VLRDO, VLRCO, RESULTADO) "
                       "values (92010, 8, 1, 2.5, 0.25, 'Reagente')"),
        QStringLiteral("insert into SOROLOGIARESPOSTA (CODDOACAO, CODSOROLOGIA, AMOSTRA, VLRDO, VLRCO, RESULTADO) "
                       "values (92010, 9, 1, 0.05, 0.3, 'Não Reagente')"),
        QStringLiteral("insert into SOROLOGIARESPOSTA (CODDOACAO, CODSOROLOGIA, AMOSTRA, VLRDO, VLRCO, RESULTADO) "
                       "values (92011, 9, 1, 0.06, 0.3, 'Não Reagente')"),
        QStringLiteral("insert into SOROLOGIARESPOSTA (CODDOACAO, CODSOROLOGIA, AMOSTRA, VLRDO, VLRCO, RESULTADO) "
                       "values (92011, 9, 2, 0.29, 0.3, 'Inconclusivo')"),
        // stock: red cells of 8002 (transferred) and of 8004, platelets of 8004
        QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, VOLUME, VALIDADE, SEQFRACIONA) "
                       "values (93001, 92011, 2, 'Transferido', 280, '2027-01-05 23:59:00', 1)"),
        QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, VOLUME, VALIDADE, SEQFRACIONA) "
                       "values (93002, 92013, 2, 'Utilizado', 290, '2027-01-14 23:59:00', 1)"),
        QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, VOLUME, VALIDADE, SEQFRACIONA) "
                       "values (93003, 92013, 3, 'Utilizado', 50, '2026-12-15 23:59:00', 1)"),
        QStringLiteral("insert into ESTOQUE (CODESTOQUE, CODDOACAO, CODPRODUTO, SITUACAO, VOLUME, VALIDADE, SEQFRACIONA) "
                       "values (93004, 92013, 4, 'Reservado', 200, '2027-12-10 23:59:00', 1)"),
        QStringLiteral("insert into TRANSFERENCIAS (CODTRANSF, DATA, CODAGENCIA, CODESTOQUE, OP_TRANSFERENCIA, TIPOMOV) "
                       "values (93101, '2026-12-11', 6, 93001, 9201, 'Transferencia')"),
        QStringLiteral("insert into SOLICITACAO_TRANSF (CODSOLICITACAO, CODPACIENTE, TIPO, CODHOSPITAL, CODMEDICO, DATASOLICITADA, PRODUTOS) "
                       "values (93201, 92003, 'Reserva', 1, 2, '2026-12-12', '2 CH FILTRADO')"),
        // SUS with a reaction, another insurance, a unit only reserved
        QStringLiteral("insert into TRANSFUSOES (CONTROLE, CODPACIENTE, CONVENIO, HOSPITAL, DATATRANSFUSAO, SITUACAO, REACOESTRANSF, OBS) "
                       "values (94001, 92003, 26, 1, '2026-12-12', 'Concluida', 1, 'Febre e calafrios')"),
        QStringLiteral("insert into TRANSFUSOES (CONTROLE, CODPACIENTE, CONVENIO, HOSPITAL, DATATRANSFUSAO, SITUACAO, REACOESTRANSF) "
                       "values (94002, 92003, 5, 1, '2026-12-13', 'Concluida', 0)"),
        QStringLiteral("insert into TRANSFUSOES (CONTROLE, CODPACIENTE, CONVENIO, HOSPITAL, DATATRANSFUSAO, SITUACAO, REACOESTRANSF) "
                       "values (94003, 92003, 3, 1, '2026-12-13', 'Concluida', 0)"),
        QStringLiteral("insert into TRANS_PRODUTO (CODTRANSPROD, CODTRANSFUSAO, CODESTOQUE, SITUACAO, TESTEHEMOLISE, PROVACRUZADA, "
                       "CODRESPONSAVEL1) values (94101, 94001, 93002, 'Utilizado', 'Negativo', 'Compatível', 9201)"),
        QStringLiteral("insert into TRANS_PRODUTO (CODTRANSPROD, CODTRANSFUSAO, CODESTOQUE, SITUACAO, CODRESPONSAVEL1) "
                       "values (94102, 94002, 93003, 'Utilizado', 9201)"),
        QStringLiteral("insert into TRANS_PRODUTO (CODTRANSPROD, CODTRANSFUSAO, CODESTOQUE, SITUACAO, CODRESPONSAVEL1) "
                       "values (94103, 94003, 93004, 'Reservado', 9201)"),
    };
}

} // namespace catalogofixture
