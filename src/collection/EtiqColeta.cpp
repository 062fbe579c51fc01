/*
 * Loads and prints collection labels. abre fills qrEtiqColeta with the rows of one donation or one
 * bag, Pipeline exposes those fields plus the ISBT 128 ones, and imprime loads a template and
 * sends it to the printer. The pipeline is registered by name when constructed and again before
 * each print.
 */
#include "EtiqColeta.h"

#include "core/DataModule.h"
#include "core/Messages.h"
#include "reports/EtiquetaIsbt.h"

const QString kMsgCodigosEtiqueta = QStringLiteral(
    "Etiquetas não impressas: os códigos da instalação não estão configurados.\rVerifique no arquivo "
    "CRUORIX.INI, seção [Instalacao], CodigoLaboratorio (3 caracteres) e CodigoEstabelecimento (5 caracteres).");

QStringList TEtiqColeta::Pipeline::fieldNames() const
{
    return DatasetPipeline::fieldNames() << etiquetaisbt::campos();
}

QVariant TEtiqColeta::Pipeline::value(const QString &field) const
{
    // ISBT fields are computed from the current row's bag and donation date. An invalid result
    // means the field is not one of them, so the dataset's own value is returned.
    if (const QVariant isbt = etiquetaisbt::valor(field, DatasetPipeline::value(QStringLiteral("NBOLSA")).toInt(),
                                                  DatasetPipeline::value(QStringLiteral("DATADOACAO")).toDate());
        isbt.isValid())
        return isbt;
    return DatasetPipeline::value(field);
}

TEtiqColeta::TEtiqColeta() : qrEtiqColeta(DM->Transacao1), EtiqColeta(QStringLiteral("EtiqColeta"), &qrEtiqColeta, true)
{
    qrEtiqColeta.setObjectName(QStringLiteral("qrEtiqColeta"));
    if (DMRel)
        DMRel->registraPipeline(&EtiqColeta);
}

TEtiqColeta::~TEtiqColeta()
{
    // Unbinds only while the report still holds this pipeline under the name, so destroying one
    // instance does not detach another instance that registered later.
    if (DMRel && DMRel->Relatorio.pipeline(EtiqColeta.name()) == &EtiqColeta)
        DMRel->Relatorio.unbindPipeline(EtiqColeta.name());
    qrEtiqColeta.close();
}

bool TEtiqColeta::codigosConfigurados()
{
    // Both codes are checked after trimming and must be exactly 3 and 5 characters. Without a data
    // module the result is false.
    return DM && DM->config.codigoLaboratorio.trimmed().size() == 3
        && DM->config.codigoEstabelecimento.trimmed().size() == 5;
}

bool TEtiqColeta::abre(int controle, int nBolsa)
{
    // one donation or one bag; the condition is a fixed piece, the value a parameter
    const QString onde = controle > 0 ? QStringLiteral("d.Controle = :xControle") : QStringLiteral("d.NBolsa = :xNBolsa");
    qrEtiqColeta.close();
    // The NAT year is the year modulo 100 padded to two digits; a remainder of 5, for example,
    // gives "05" before the bag digits.
    qrEtiqColeta.setSelectSql(QStringLiteral(
        "Select d.Controle, d.DataDoacao, d.DataDoacao + 34 as Validade, d.NBolsa, "
        "cast(:xCodLab as varchar(3)) || d.NBolsa as Bolsa_ImunoLab, "
        "cast(:xCodEstab as varchar(5)) || lpad(cast(mod(extract(year from d.DataDoacao), 100) as varchar(2)), 2, '0') "
        "|| d.NBolsa || '09' as BolsaNAT, "
        "p.Nome, d.DataCol_2Amostra, u.Usuario as Usuario_Coleta, h.Hemomix, h.Numero_Serie "
        "From Doacoes d Join PacienteDoador p On p.Controle = d.CodDoador "
        "Left Join Usuarios u On u.CodUsuario = d.Op_Coleta "
        "Left Join Hemomix h On h.Id_Hemomix = d.Id_Hemomix "
        "Where %1 and d.NBolsa > 0 Order By d.NBolsa").arg(onde));
    // The values are trimmed and cut to the widths of the varchar casts in the query they feed.
    qrEtiqColeta.setParam(QStringLiteral("xCodLab"), DM->config.codigoLaboratorio.trimmed().left(3));
    qrEtiqColeta.setParam(QStringLiteral("xCodEstab"), DM->config.codigoEstabelecimento.trimmed().left(5));
    if (controle > 0)
        qrEtiqColeta.setParam(QStringLiteral("xControle"), controle);
    else
        qrEtiqColeta.setParam(QStringLiteral("xNBolsa"), nBolsa);
    qrEtiqColeta.open();
    return !qrEtiqColeta.isEmpty();
}

bool TEtiqColeta::imprime(const QString &modelo)
{
    if (!codigosConfigurados()) {
        msgAlerta(kMsgCodigosEtiqueta);
        return false;
    }
    if (!DMRel || !DMRel->carrega(modelo))
        return false;
    // Registered again after the template loads, so the report reads this instance's dataset
    // whichever instance registered last.
    DMRel->registraPipeline(&EtiqColeta);
    // the labels loaded are those of one donation or one bag: its identification decides
    etiquetaisbt::aplica(DMRel->Relatorio, qrEtiqColeta.value(QStringLiteral("NBOLSA")).toInt(),
                         qrEtiqColeta.value(QStringLiteral("DATADOACAO")).toDate());
    return DMRel->imprime(ReportRunner::Device::Printer, false);
}
