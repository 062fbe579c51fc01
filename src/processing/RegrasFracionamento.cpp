/*
 * Fractionation rules free of database and window code: the products a division makes, how
 * validity is dated, a component's initial situation, whether a chosen division is refused, warned
 * or replaced, and a bag's volume from its weight. The functions are independent; a validity comes
 * from validadeComponente applied to the base date given by dataBaseValidade.
 */
#include "RegrasFracionamento.h"

#include <cmath>

const char *const kSituacaoPendente = "Pendente";
const char *const kSituacaoDescartado = "Descartado";

const QString kMsgAutologa =
    QStringLiteral("Atenção! Doação Autóloga. Recomendado fracionar Sangue Total!\rDeseja continuar mesmo assim?");
const QString kMsgAutoExclusaoSangueTotal =
    QStringLiteral("Atenção! Bolsa com Auto-Exclusão. Será Fracionado Sangue Total!");
const QString kMsgAutoExclusaoFracione = QStringLiteral("Atenção! Bolsa com Auto-Exclusão, Fracione Sangue Total!");
const QString kMsgApenasAferese = QStringLiteral("Atenção! Fracionamento apenas para tipo de doação por Aférese");
const QString kMsgDigitePeso = QStringLiteral("Digite o valor para o campo Peso!");
const QString kMsgErroCalculo = QStringLiteral("Erro ao realizar Calculo!");

// CpAferese yields one CP, or two when quantPlaquetas is 2 or more; a value outside the enum gives
// an empty list.
QList<int> produtosDaDivisao(Divisao d, int quantPlaquetas)
{
    switch (d) {
    case Divisao::SangueTotal:
        return {produto::SangueTotal};
    case Divisao::ChPf:
        return {produto::CH, produto::PF};
    case Divisao::ChPfCp:
        return {produto::CH, produto::PF, produto::CP};
    case Divisao::CpAferese:
        return quantPlaquetas >= 2 ? QList<int> {produto::CP, produto::CP} : QList<int> {produto::CP};
    }
    return {};
}

// Days added to the base date; any other product gives 0, which validadeComponente turns into a
// null validity.
int diasValidade(int codProduto)
{
    switch (codProduto) {
    case produto::SangueTotal:
    case produto::CH:
        return 34;
    case produto::CP:
        return 5;
    case produto::PF:
        return 364;
    }
    return 0;
}

// Apheresis, by division or by donation reason, counts from the collection date-time (null when
// that is invalid); everything else counts from the donation date.
QDate dataBaseValidade(Divisao d, int codMotivoDoacao, const QDate &dataDoacao, const QDateTime &dataColeta)
{
    if (d == Divisao::CpAferese || codMotivoDoacao == kMotivoAferese)
        return dataColeta.isValid() ? dataColeta.date() : QDate();
    return dataDoacao;
}

// Validity ends at 23:59 of base plus the product's days: a CH on base day d expires at d + 34 at
// 23:59. Null when the base is invalid or the product has no term.
QDateTime validadeComponente(int codProduto, const QDate &base)
{
    const int dias = diasValidade(codProduto);
    if (!base.isValid() || dias <= 0)
        return {};
    return QDateTime(base.addDays(dias), QTime(23, 59));
}

// Discarded only when the second sample and the altered HIV result both hold; otherwise pending.
QString situacaoInicial(bool segundaAmostra, bool hivAlterado)
{
    return QString::fromLatin1(segundaAmostra && hivAlterado ? kSituacaoDescartado : kSituacaoPendente);
}

// Starts from the chosen division. CH/PF divisions raise the autologous question for an autologous
// reason and, when auto-excluded, become whole blood with a warning; platelet apheresis is refused
// unless the reason is apheresis, and only warned when auto-excluded.
DecisaoDivisao decideDivisao(Divisao d, int codMotivoDoacao, bool autoExcluida)
{
    DecisaoDivisao r;
    r.efetiva = d;
    switch (d) {
    case Divisao::SangueTotal:
        break;
    case Divisao::ChPf:
    case Divisao::ChPfCp:
        r.perguntaAutologa = codMotivoDoacao == kMotivoAutologa;
        if (autoExcluida) {
            r.aviso = d == Divisao::ChPf ? kMsgAutoExclusaoSangueTotal : kMsgAutoExclusaoFracione;
            r.efetiva = Divisao::SangueTotal;
        }
        break;
    case Divisao::CpAferese:
        if (codMotivoDoacao != kMotivoAferese) {
            r.recusada = true;
            r.mensagem = kMsgApenasAferese;
        } else if (autoExcluida) {
            r.aviso = kMsgAutoExclusaoFracione;
        }
        break;
    }
    return r;
}

// Tare in grams and density per product code; code 1 depends on the bag type and code 3 on the
// apheresis reason; any other code uses 30 and 1.0.
TaraDensidade taraDensidade(int codProduto, const QString &tipoBolsa, int codMotivoDoacao)
{
    switch (codProduto) {
    case 1:
        return {tipoBolsa == QLatin1String("Dupla") ? 136 : 168, 1.053};
    case 2:
        return {34, 1.06};
    case 3:
        return {codMotivoDoacao == kMotivoAferese ? 40 : 30, 1.03};
    case 4:
    case 5:
        return {30, 1.02};
    case 6:
        return {30, 1.03};
    case 7:
        return {40, 1.07};
    }
    return {30, 1.0};
}

QString msgPesoAbaixoTara(int tara)
{
    return QStringLiteral("Atenção! Peso não é maior que a tara da bolsa (%1 gr.).\rVolume não calculado, "
                          "verifique o peso digitado.")
        .arg(tara);
}

QString msgVolumeMinimo(double minVolume)
{
    return QStringLiteral("Atenção! Volume menor que o mínimo indicado!\rVol. Indicado:") + QString::number(minVolume);
}

// Weight "300" for product 2 gives (300 - 34) / 1.06 = 250.94, rounded to 251. Text that is not an
// integer, empty included, gives the calculation error; 0 or less asks for the weight.
ResultadoVolume volumeDoPeso(const QString &peso, int codProduto, const QString &tipoBolsa, int codMotivoDoacao)
{
    ResultadoVolume r;
    bool ok = false;
    const QString texto = peso.trimmed();
    const int gramas = texto.toInt(&ok);
    if (!ok) {
        r.mensagem = kMsgErroCalculo;
        return r;
    }
    if (gramas <= 0) {
        r.mensagem = kMsgDigitePeso;
        return r;
    }
    const TaraDensidade td = taraDensidade(codProduto, tipoBolsa, codMotivoDoacao);
    // lround rounds halves away from zero; a weight at or barely above the tare rounds to 0 or
    // less and is refused with the tare message.
    const long volume = std::lround((gramas - td.tara) / td.densidade);
    if (volume <= 0) {
        r.mensagem = msgPesoAbaixoTara(td.tara);
        return r;
    }
    r.ok = true;
    r.volume = int(volume);
    return r;
}
