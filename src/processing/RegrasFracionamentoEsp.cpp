/*
 * Checks and plans the special fractionation of a released component into cryoprecipitate, washed
 * red cells or a pediatric split. recusaFonteEsp vets the source row; volumeFracEsp turns a typed
 * weight into whole millilitres; planejaFracEsp checks the source again, then fills a PlanoEsp
 * with the rows to insert and the source row's new values. Expiries come from validadeDiasEsp or
 * validadeHorasEsp and are capped by limitada at the source's own expiry. Nothing here touches
 * widgets or the database: the caller writes the plan and shows its messages.
 */
#include "RegrasFracionamentoEsp.h"

#include <algorithm>
#include <cmath>

const QString kMsgBolsaInvalidaEsp =
    QStringLiteral("Num. de Bolsa invalido, ou bolsa não disponível para Fracionamento!");
const QString kMsgFonteVencida = QStringLiteral("Atenção! Produto com validade vencida!");
const QString kMsgFonteSemValidade = QStringLiteral("Atenção! Produto sem data de validade!");
const QString kMsgProblemaPesoVolume = QStringLiteral("Atenção! Problema com o preenchimento dos campos peso e volume.");
const QString kMsgDigiteVolume = QStringLiteral("Digite o valor para o campo Volume!");
const QString kMsgFracNaoRealizado =
    QStringLiteral("Atenção! O processo de fracionamento não foi realizado, faça todo processo novamente");
const QString kMsgFracRealizado = QStringLiteral(
    "Atenção! Processo de fracionamento realizado.\rCaso não imprima o relatório, não faça o fracionamento novamente!");

namespace {
const QString kLiberada = QStringLiteral("Liberada");
const QString kFracionada = QStringLiteral("Fracionada");
const QString kNaoLiberado = QStringLiteral("Produto não Liberado!");

// Validity is checked only after the product checks. A missing expiry is refused first; an expiry
// at or before the server's now counts as expired, so a unit expiring exactly now is refused.
QString validadeDaFonte(const FonteEsp &f, const QDateTime &agora)
{
    if (!f.validade.isValid())
        return kMsgFonteSemValidade;
    if (f.validade <= agora)
        return kMsgFonteVencida;
    return {};
}

// no product outlives its source
QDateTime limitada(const QDateTime &v, const FonteEsp &f)
{
    // An invalid computed expiry falls back to the source's, which may itself be invalid.
    // Otherwise the earlier of the two wins, and a source without validity leaves the computed one
    // untouched.
    if (!v.isValid())
        return f.validade;
    return f.validade.isValid() ? std::min(v, f.validade) : v;
}

// Builds every new row that starts released; the plasma left after a cryoprecipitate starts
// discarded and is built by hand instead.
NovaLinhaEsp liberada(int codProduto)
{
    NovaLinhaEsp n;
    n.codProduto = codProduto;
    n.situacao = kLiberada;
    return n;
}
} // namespace

// Each option checks the product kind, then an earlier special split, then release, and only a
// source passing all of them reaches the validity check. The pediatric option has no separate
// already-split message, so a split source gets the not-released text.
QString recusaFonteEsp(OpcaoEsp op, const FonteEsp &f, const QDateTime &agoraServidor)
{
    switch (op) {
    case OpcaoEsp::Crio:
        if (f.codProduto != produto::PF)
            return QStringLiteral("Produto informado não é Plasma Fresco!");
        if (f.situacao == kFracionada)
            return QStringLiteral("Produto já Fracionada Especial!");
        if (f.situacao != kLiberada)
            return kNaoLiberado;
        break;
    case OpcaoEsp::Lavadas:
        if (f.codProduto != produto::CH)
            return QStringLiteral("Produto informado não é Conc. Hemacias!");
        if (f.situacao == kFracionada)
            return QStringLiteral("Produto já Fracionado Especial!");
        if (f.situacao != kLiberada)
            return kNaoLiberado;
        break;
    case OpcaoEsp::Pediatrico:
        if (f.codProduto != produto::CH && f.codProduto != produto::CP && f.codProduto != produto::PF
            && f.codProduto != produto::CHLavadas)
            return QStringLiteral("Produto informado não é CH ou PF !");
        if (f.situacao != kLiberada)
            return kNaoLiberado;
        break;
    }
    return validadeDaFonte(f, agoraServidor);
}

// Codes follow the produto constants: whole blood 1.053, red cells and washed red cells 1.07,
// platelets and cryoprecipitate 1.03, plasma and post-crio plasma 1.02. Any other code gives 1.0,
// so the volume is just the weight minus the tare.
double fatorFracEsp(int codProduto)
{
    switch (codProduto) {
    case 1:
        return 1.053;
    case 2:
    case 7:
        return 1.07;
    case 3:
    case 6:
        return 1.03;
    case 4:
    case 5:
        return 1.02;
    }
    return 1.0;
}

VolumeEsp volumeFracEsp(int peso, int codProdutoFonte, double minVolume)
{
    VolumeEsp r;
    // A zero or negative weight stops here with no volume; minVolume only feeds the below-10
    // message.
    if (peso <= 0) {
        r.mensagem = kMsgDigitePeso;
        return r;
    }
    // whole part (towards zero); a small epsilon keeps an exact 100 x 1.07 from reading 106.99...
    const double bruto = (peso - kTaraFracEsp) * fatorFracEsp(codProdutoFonte);
    r.volume = int(std::trunc(bruto + (bruto >= 0 ? 1e-9 : -1e-9)));
    // Example with a plasma source (factor 1.02): weight 40 gives 10.2, truncated to 10 and
    // accepted; weight 39 gives 9.18, truncated to 9 and refused. A weight under the 30 g tare
    // yields a negative volume and fails the same test.
    if (r.volume < 10) {
        r.mensagem = msgVolumeMinimo(minVolume);
        return r;
    }
    r.valido = true;
    return r;
}

QDateTime validadeDiasEsp(int dias, const FonteEsp &f)
{
    QDateTime v;
    // Apheresis keeps the collection's time and gets no expiry when the collection date is
    // missing. Other donations end at 23:59 of the donation date plus the days. Either way,
    // limitada may then shorten the expiry or fill a missing one with the source's.
    if (f.codMotivoDoacao == kMotivoAferese) {
        if (f.dataColeta.isValid())
            v = f.dataColeta.addDays(dias);
    } else if (f.dataDoacao.isValid()) {
        v = QDateTime(f.dataDoacao.addDays(dias), QTime(23, 59));
    }
    return limitada(v, f);
}

QDateTime validadeHorasEsp(int codProduto, bool sistemaFechado, const FonteEsp &f, const QDateTime &agoraServidor)
{
    // A closed system keeps the source's expiry as is, without passing through limitada. An
    // invalid server time gives no expiry of its own, so limitada returns the source's.
    if (sistemaFechado)
        return f.validade;
    const int horas = codProduto == produto::CP ? 4 : 24;
    // counted on the server's date and time, so 22:00 + 4 h is 02:00 of the next day
    return limitada(agoraServidor.isValid() ? agoraServidor.addSecs(qint64(horas) * 3600) : QDateTime(), f);
}

PlanoEsp planejaFracEsp(OpcaoEsp op, const FonteEsp &f, const EntradaEsp &e, const QDateTime &agoraServidor)
{
    PlanoEsp p;
    const QString sistema = e.sistemaFechado ? QStringLiteral("F") : QStringLiteral("A");
    // the source is checked again at the moment of the save
    if (const QString r = recusaFonteEsp(op, f, agoraServidor); !r.isEmpty()) {
        p.mensagem = r;
        p.fonteRecusada = true;
        return p;
    }
    switch (op) {
    case OpcaoEsp::Crio: {
        // Both refusals send the focus back to the weight, since the volume was computed from it.
        if (e.calculado.volume > f.volume) {
            p.mensagem = QStringLiteral("Atenção! Vol. do CRIO não pode ser maior que o Vol. do PF!");
            p.focoPeso = true;
            return p;
        }
        if (!e.calculado.valido) {
            p.mensagem = kMsgProblemaPesoVolume;
            p.focoPeso = true;
            return p;
        }
        NovaLinhaEsp crio = liberada(produto::Crio);
        crio.validade = validadeDiasEsp(365, f);
        crio.sistema = sistema;
        crio.seqFraciona = 2;
        crio.peso = e.peso;
        crio.volume = e.calculado.volume;
        p.novas << crio;
        // Example: a 250 ml, 270 g plasma split into a 10 ml, 40 g cryoprecipitate leaves a 240
        // ml, 230 g remainder row, born discarded. A cryoprecipitate taking the whole volume
        // leaves no remainder row.
        if (f.volume - e.calculado.volume > 0) {
            NovaLinhaEsp resto;
            resto.codProduto = produto::PlasmaPosCrio;
            resto.situacao = QStringLiteral("Descartado");
            resto.validade = validadeDiasEsp(1825, f);
            resto.sistema = sistema;
            resto.seqFraciona = 2;
            resto.peso = std::max(0.0, f.peso - e.peso);   // never a negative weight
            resto.volume = f.volume - e.calculado.volume;
            resto.descartada = true;
            p.novas << resto;
        }
        // The source is marked split but keeps its weight and volume.
        p.situacaoFonte = kFracionada;
        p.pesoFonte = f.peso;
        p.volumeFonte = f.volume;
        break;
    }
    case OpcaoEsp::Lavadas: {
        if (e.calculado.volume > f.volume) {
            p.mensagem = QStringLiteral("Atenção! Volume não pode ser maior que o Vol. do Conc. de Hemácias!");
            p.focoPeso = true;
            return p;
        }
        if (!e.calculado.valido) {
            p.mensagem = kMsgProblemaPesoVolume;
            p.focoPeso = true;
            return p;
        }
        NovaLinhaEsp l = liberada(produto::CHLavadas);
        l.validade = validadeHorasEsp(produto::CHLavadas, e.sistemaFechado, f, agoraServidor);
        l.sistema = sistema;
        l.peso = e.peso;
        l.volume = e.calculado.volume;
        p.novas << l;
        p.situacaoFonte = kFracionada;
        // The washed unit uses up the whole red cell source, so the source's weight and volume
        // become 0.
        p.pesoFonte = 0;
        p.volumeFonte = 0;
        break;
    }
    case OpcaoEsp::Pediatrico: {
        if (e.volumePediatrico <= 0) {
            p.mensagem = kMsgDigiteVolume;
            return p;
        }
        // The typed volume must be strictly less than the source's. A 300 ml source accepts 120
        // ml, leaving 180 ml on the source, but refuses 300 ml.
        if (!(f.volume - e.volumePediatrico > 0)) {
            p.mensagem = QStringLiteral("Atenção! Vol. lançado maior que o Vol. disponível!");
            return p;
        }
        NovaLinhaEsp n = liberada(f.codProduto);
        n.validade = validadeHorasEsp(f.codProduto, e.sistemaFechado, f, agoraServidor);
        n.sistema = sistema;
        n.peso = 0;
        n.volume = e.volumePediatrico;
        p.novas << n;
        // The source stays released with the remaining volume and takes the new unit's expiry and
        // system. Its label is printed before the new one.
        p.situacaoFonte = kLiberada;
        p.pesoFonte = f.peso;
        p.volumeFonte = f.volume - e.volumePediatrico;
        p.mudaValidadeFonte = true;
        p.validadeFonte = n.validade;
        p.sistemaFonte = sistema;
        p.etiquetaFonteAntes = true;
        break;
    }
    }
    p.ok = true;
    return p;
}

QString confirmacaoFracEsp(OpcaoEsp op)
{
    static const QString pergunta = QStringLiteral("Deseja relamente Salvar");
    switch (op) {
    case OpcaoEsp::Crio:
        return QStringLiteral("Atenção! Frac. Crio, ") + pergunta;
    case OpcaoEsp::Lavadas:
        return QStringLiteral("Atenção! Frac. CH Lavadas, ") + pergunta;
    case OpcaoEsp::Pediatrico:
        break;
    }
    // Reached by the pediatric option and by any value outside the enum.
    return QStringLiteral("Atenção! Frac. Pediátrico, ") + pergunta;
}
