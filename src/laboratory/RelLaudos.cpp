/*
 * Builds the data of a donor's result letters. qrLaudos reads one donation with its donor,
 * municipality, state, blood group and Rh factor, and the Laudos pipeline exposes that data to the
 * report object in DMRel. The constructor binds the pipeline, and the destructor unbinds it.
 * Printing opens the data, binds the pipeline again, loads the template and previews it.
 */
#include "RelLaudos.h"

#include "core/DataModule.h"
#include "core/Messages.h"

const QString kMsgSemDadosRelatorio = QStringLiteral("Não há dados para apresentar relatorio!");

RelLaudos::RelLaudos() : qrLaudos(DM->Transacao1), Laudos(QStringLiteral("Laudos"), &qrLaudos)
{
    qrLaudos.setObjectName(QStringLiteral("qrLaudos"));
    qrLaudos.setSelectSql(QStringLiteral(
        "select d.CONTROLE as CODDOACAO, d.DATADOACAO, d.NBOLSA, d.DFRACO, d.TESTESOLUBILIDADE, d.TIPOSOLUBILIDADE, "
        "d.HT, p.NOME, p.RG, p.ENDERECO, p.CEP, p.BAIRRO, m.DESCRICAO as MUNICIPIO, e.SIGLA as UF, "
        "g.DESCRICAO as GS, rh.SIGLA as RH "
        "from DOACOES d join PACIENTEDOADOR p on p.CONTROLE = d.CODDOADOR "
        "left join MUNICIPIOS m on m.CONTROLE = p.MUNICIPIO left join ESTADO e on e.CONTROLE = m.CODESTADO "
        "left join GRUPOSANGUINEO g on g.CONTROLE = d.GRUPOSANGUINEO "
        "left join FATORRH rh on rh.CONTROLE = d.FATORRH "
        "where d.CONTROLE = :xCodDoacao"));
    if (DMRel)
        DMRel->registraPipeline(&Laudos);
}

RelLaudos::~RelLaudos()
{
    // The pipeline is unbound only while the report still holds this one under its name, so a
    // pipeline bound later under "Laudos" stays bound.
    if (DMRel && DMRel->Relatorio.pipeline(Laudos.name()) == &Laudos)
        DMRel->Relatorio.unbindPipeline(Laudos.name());
    qrLaudos.close();
}

bool RelLaudos::abre(int codDoacao)
{
    qrLaudos.close();
    qrLaudos.setParam(QStringLiteral("xCodDoacao"), codDoacao);
    qrLaudos.open();
    return !qrLaudos.isEmpty();
}

bool RelLaudos::imprimeLaudoSolubilidade(int codDoacao)
{
    if (!DMRel)
        return false;
    try {
        if (!abre(codDoacao)) {
            msgAviso(kMsgSemDadosRelatorio);
            return false;
        }
        // The pipeline is bound again before loading, so the template reads this object's data
        // even if another pipeline took the name after construction.
        DMRel->registraPipeline(&Laudos);
        if (!DMRel->carrega(QStringLiteral("LaudoSolubilidade")))
            return false;
        return DMRel->imprime(ReportRunner::Device::Screen, true);
    } catch (const db::DbError &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.text());
        return false;
    }
}
