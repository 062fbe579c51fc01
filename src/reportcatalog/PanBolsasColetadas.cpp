/*
 * Sets up the collected-bags panel: a date, an optional bag interval and a model choice. The model
 * labels shown to the user map by position onto three templates. plano queries the donations of
 * that date with the operator of each reception step. It narrows by bag number only when the
 * interval is valid and builds the period text shown on the template.
 */
#include "PanBolsasColetadas.h"

// Parallel to kTemplatesColeta: label i selects template i, so both lists must keep the same order
// and length.
static const QStringList kModelosColeta = {QStringLiteral("Coleta"), QStringLiteral("Sorologia"), QStringLiteral("NAT")};
static const QStringList kTemplatesColeta = {QStringLiteral("BolsasColetadas1"), QStringLiteral("BolsasColetadas2"),
                                             QStringLiteral("BolsasColetadas_NAT")};

QList<FiltroRelatorio> PanBolsasColetadas::filtros() const
{
    return {rel::umaData(QStringLiteral("data"), QStringLiteral("Data Coleta")),
            rel::intervalo(QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("Intervalo de Bolsas")),
            rel::opcoes(QStringLiteral("modelo"), QStringLiteral("Modelo"), kModelosColeta, kModelosColeta.first())};
}

QStringList PanBolsasColetadas::modelos() const { return kTemplatesColeta; }

// Matches the template name without regard to case; "bolsascoletadas_nat" sets the model to "NAT",
// and an unknown name leaves the filter as it was.
void PanBolsasColetadas::escolheModelo(Filtros &f, const QString &modelo) const
{
    for (int i = 0; i < kTemplatesColeta.size(); ++i)
        if (kTemplatesColeta.at(i).compare(modelo, Qt::CaseInsensitive) == 0)
            f.insert(QStringLiteral("modelo"), kModelosColeta.at(i));
}

PlanoRelatorio PanBolsasColetadas::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    // An unknown or missing label gives -1, which qMax turns into 0, the collection template.
    const int modelo = qMax(0, kModelosColeta.indexOf(f.value(QStringLiteral("modelo")).toString()));
    const QDate data = f.value(QStringLiteral("data")).toDate();
    const int b1 = f.value(QStringLiteral("b1")).toInt();
    const int b2 = f.value(QStringLiteral("b2")).toInt();
    // b1 = 0, or b1 = 10 with b2 = 5, drops the interval and lists every numbered bag of the date.
    const bool intervalo = intervaloValido(b1, b2);

    // The left joins keep a donation whose step has no operator recorded; bags numbered 0 or below
    // are never listed.
    QString sql = QStringLiteral(
        "select D.CONTROLE, D.DATADOACAO, D.NBOLSA, P.NOME as DOADOR, D.COLINICIO, D.COLTERMINO, "
        "UC.USUARIO as USUARIO_COLETA, D.RECEPCAO_IMUNO, UI.USUARIO as USUARIO_IMUNO, "
        "D.RECEPCAO_FRACIONAMENTO, UF.USUARIO as USUARIO_FRACIONAMENTO, "
        "D.RECEPCAO_SOROLOGIA, US.USUARIO as USUARIO_SOROLOGIA "
        "from DOACOES D join PACIENTEDOADOR P on P.CONTROLE = D.CODDOADOR "
        "left join USUARIOS UC on UC.CODUSUARIO = D.OP_COLETA "
        "left join USUARIOS UI on UI.CODUSUARIO = D.OP_RECEPCAO_IMUNO "
        "left join USUARIOS UF on UF.CODUSUARIO = D.OP_RECEPCAO_FRACIONAMENTO "
        "left join USUARIOS US on US.CODUSUARIO = D.OP_RECEPCAO_SOROLOGIA "
        "where D.DATADOACAO = :xData and D.NBOLSA > 0");
    QVariantMap params{{QStringLiteral("xData"), data}};
    QString periodo = QStringLiteral("Data Col.: ") + rel::data(data);
    if (intervalo) {
        sql += QStringLiteral(" and D.NBOLSA between :xBolsa1 and :xBolsa2");
        params.insert(QStringLiteral("xBolsa1"), b1);
        params.insert(QStringLiteral("xBolsa2"), b2);
        // With b1 = 10 and b2 = 20 the text ends in " -  Entre as Bolsas 10 e 20".
        periodo += QStringLiteral(" -  Entre as Bolsas %1 e %2").arg(b1).arg(b2);
    }
    sql += QStringLiteral(" order by D.NBOLSA");

    p.modelo = kTemplatesColeta.at(modelo);
    p.fontes = {{QStringLiteral("BolColetadas"), sql, params, true}};
    p.textos = {{QStringLiteral("ppPeriodo"), periodo}};
    p.vazio = kMsgSemDados;
    return p;
}
