/*
 * Sets up the fractionated-bags panel: a period, a product and a date base, whose third choice
 * switches to the fractionation map. escolheModelo and plano both key on that third base, so
 * choosing the map template and choosing the map base lead to the same plan. The other two bases
 * pick which date column bounds the period in a joined stock query filtered by product.
 */
#include "PanBolsasFrac.h"

// kBases' positions carry meaning: 0 selects the fractionation date, 1 the stock entry date (the
// default), and 2 the map.
static const QString kBase = QStringLiteral("base");
static const QStringList kBases = {QStringLiteral("Data Frac. Original"), QStringLiteral("Data Lanc. Estoque"),
                                   QStringLiteral("Mapa de Fracionamento")};

QList<FiltroRelatorio> PanBolsasFrac::filtros() const
{
    return {rel::periodo(),
            rel::lista(QStringLiteral("produto"), QStringLiteral("Produto"),
                       QStringLiteral("select CODPRODUTO, SIGLA from PRODUTOS order by SIGLA")),
            rel::opcoes(kBase, QStringLiteral("Data"), kBases, kBases.at(1))};
}

QStringList PanBolsasFrac::modelos() const
{
    return {QStringLiteral("BolsasFracionadas"), QStringLiteral("Mapa_Fracionamento")};
}

// The map template forces base 2. Any other template moves a map base back to the stock date, so
// plano does not pick the map again; the other two bases are kept.
void PanBolsasFrac::escolheModelo(Filtros &f, const QString &modelo) const
{
    if (modelo.compare(QLatin1String("Mapa_Fracionamento"), Qt::CaseInsensitive) == 0)
        f.insert(kBase, kBases.at(2));
    else if (f.value(kBase).toString() == kBases.at(2))
        f.insert(kBase, kBases.at(1));
}

// False only for the product filter while the map is chosen; every other key stays enabled.
bool PanBolsasFrac::habilitado(const QString &chave, const Filtros &f) const
{
    // the map lists every product of each bag
    return chave != QLatin1String("produto") || f.value(kBase).toString() != kBases.at(2);
}

PlanoRelatorio PanBolsasFrac::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    // Built once; the map branch passes the same dates under the function's parameter names.
    const QVariantMap periodo{{QStringLiteral("xData1"), f.value(QStringLiteral("d1")).toDate()},
                              {QStringLiteral("xData2"), f.value(QStringLiteral("d2")).toDate()}};
    const QString base = f.value(kBase).toString();
    if (base == kBases.at(2)) {
        p.modelo = QStringLiteral("Mapa_Fracionamento");
        p.fontes = {{QStringLiteral("Mapa_Fracioamento"),
                     QStringLiteral("select * from mapa_fracionamento(:pdata_inicial, :pdata_final) order by BOLSA"),
                     {{QStringLiteral("pdata_inicial"), periodo.value(QStringLiteral("xData1"))},
                      {QStringLiteral("pdata_final"), periodo.value(QStringLiteral("xData2"))}},
                     true}};
    } else {
        // Base 0 bounds the period by the fractionation date, base 1 by the stock entry date.
        const QString coluna = base == kBases.at(0) ? QStringLiteral("D.DATAFRAC") : QStringLiteral("E.DATALANC");
        QVariantMap params = periodo;
        params.insert(QStringLiteral("xProduto"), rel::padraoLike(f.value(QStringLiteral("produto"))));
        p.modelo = QStringLiteral("BolsasFracionadas");
        p.fontes = {{QStringLiteral("RelFrac"),
                     QStringLiteral("select D.NBOLSA, P.NOME as DOADOR, PR.SIGLA as PRODUTO, PR.DESCRICAO as NOMEPRODUTO, "
                                    "E.VOLUME, E.SEQFRACIONA, D.DATAFRAC, E.CODESTOQUE, D.RECEPCAO_FRACIONAMENTO, "
                                    "E.DATALANC, U.USUARIO as USUARIO_FRACIONAMENTO "
                                    "from ESTOQUE E join DOACOES D on D.CONTROLE = E.CODDOACAO "
                                    "join PACIENTEDOADOR P on P.CONTROLE = D.CODDOADOR "
                                    "join PRODUTOS PR on PR.CODPRODUTO = E.CODPRODUTO "
                                    "left join USUARIOS U on U.CODUSUARIO = D.OP_FRACIONAMENTO "
                                    "where %1 between :xData1 and :xData2 "
                                    "and cast(E.CODPRODUTO as varchar(11)) like :xProduto "
                                    "order by D.NBOLSA, PR.SIGLA, E.SEQFRACIONA")
                         .arg(coluna),
                     params, true}};
    }
    // Both branches share the period text and the empty message.
    p.textos = {{QStringLiteral("ppPeriodo"), rel::periodo(f)}};
    p.vazio = kMsgSemDadosData;
    return p;
}
