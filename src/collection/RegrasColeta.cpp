/*
 * Implements the widget-free collection-room rules declared in the header. Each is a function of
 * its arguments alone, apart from one shared Brazilian-Portuguese locale used to format numbers.
 * Times of day become minutes and back with midnight wraparound, and typed volumes are read with
 * either comma or dot decimals. A collection record is checked field by field, an incident becomes
 * a status with messages, and a chair's state is derived from its fields. No call order is needed
 * between them.
 */
#include "RegrasColeta.h"

#include <QLocale>
#include <QVariant>
#include <cmath>

const QString kMsgFluxoInvalido = QStringLiteral("Tempo de Fluxo Invalido!");
const QString kMsgFluxoMaior12 = QStringLiteral("Atenção! Tempo maior que 12 mim.");
const QString kMsgDoacaoLiberada = QStringLiteral("Doação Liberada.");
const QString kMsgIntercorrenciaAposColeta = QStringLiteral("Atenção! Doação com Intercorrência após coleta.");
const QString kMsgInaptaDefinitiva = QStringLiteral("Atenção! Doação Inapta Definitiva.");
const QString kMsgComIntercorrencia = QStringLiteral("Atenção! Doação com Intercorrência.");
const QString kMsgSemBolsa =
    QStringLiteral("Coleta com Intercorrência sem Gerar número de Bolsa! É necessário informar o motivo da intercorrencia.");
const QString kMsgProvisoriaSemData = QStringLiteral(
    "Atenção! Doação Inapta Provisória sem Data Liberação na Intercorrência!\rInforme a data de liberação "
    "na Intercorrência e salve novamente.");
const QString kConfirmaLancamento = QStringLiteral(" Confirma Lançamento?");

namespace {
// Built once on first call and shared by every caller; it formats with comma decimals and dot
// grouping, and TextoVolume strips the grouping.
const QLocale &br()
{
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}
// Milliseconds in a day, used both to wrap a negative span across midnight and to turn
// milliseconds into days.
constexpr qint64 kMsDia = 24LL * 3600 * 1000;
} // namespace

// ---------------------------------------------------------------- flow time

int TempoFluxo(const QTime &inicio, const QTime &termino)
{
    if (!inicio.isValid() || !termino.isValid())
        return 0;
    qint64 ms = inicio.msecsTo(termino);
    // Example: start 23:55, end 00:05 gives -85,800,000 ms; adding a day leaves 600,000 ms, which
    // is ten minutes.
    if (ms < 0)
        ms += kMsDia; // past midnight
    // Ten minutes: 600,000 ms is about 0.0069444 days, divided by 11574e-9 about 600.004, over 60
    // about 10.00006, truncated to 10; the slightly small constant keeps exact minutes just above
    // the whole number.
    const double dias = double(ms) / double(kMsDia);
    // 11574e-9 of a day stands for one second, a hair less than 1/86400
    return int(std::trunc(dias / 11574.0 * 1000000000.0 / 60.0));
}

std::optional<QTime> TerminoPorFluxo(const QTime &inicio, int minutos)
{
    // Hours below 24 keep QTime(h, m) valid, so any negative count, or 1440 minutes and more,
    // gives none.
    if (!inicio.isValid() || minutos < 0 || minutos / 60 >= 24)
        return std::nullopt;
    const QTime fluxo(minutos / 60, minutos % 60);
    // The flow becomes milliseconds since midnight and addMSecs wraps the sum, so 23:00 plus 90
    // minutes gives 00:30.
    return inicio.addMSecs(QTime(0, 0).msecsTo(fluxo));
}

QString PerguntaFluxoAferese(int minutos)
{
    return QStringLiteral("Atenção! Doação tipo Aférese, tempo de fluxo: ") + QString::number(minutos)
        + QStringLiteral("mim.") + QStringLiteral("\r") + QStringLiteral("Confirma?");
}

QString TempoDecorrido(const QTime &inicio, const QTime &agora)
{
    if (!inicio.isValid() || !agora.isValid())
        return QString();
    qint64 s = inicio.secsTo(agora);
    // The same midnight wrap in seconds: 23:59:30 to 00:00:45 is -86,325 s, plus a day 75 s, shown
    // as 01:15.
    if (s < 0)
        s += 24 * 3600;
    const qint64 h = s / 3600, m = (s % 3600) / 60, seg = s % 60;
    // Minutes and seconds are zero-padded to two digits but hours are not, so 3,725 s gives
    // 1:02:05.
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(seg, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(seg, 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------- volume

bool VolumeForaDoIndicado(double volume) { return volume < kVolumeMinimo || volume > kVolumeMaximo; }

QString AvisoVolume(const QVariant &volumeIndicado)
{
    // A null or invalid value leaves the text after the label blank; otherwise the locale writes
    // up to 15 significant digits, so 450.5 appears as 450,5.
    const QString indicado = volumeIndicado.isNull() || !volumeIndicado.isValid()
        ? QString()
        : br().toString(volumeIndicado.toDouble(), 'g', 15);
    return QStringLiteral("Volume de Coleta, fora do volume indicado!\rVol. Indicado: ") + indicado;
}

std::optional<double> VolumeDoTexto(const QString &texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A comma marks Brazilian notation: dots are grouping and are dropped, then the comma becomes
    // the point, so "1.450,00" reads 1450. Without a comma the dot is the decimal point, so
    // "1.450" reads 1.45.
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that parses to infinity or not-a-number is refused like unparsable text.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Removing dots drops the locale's grouping, so 1450 gives "1450,00", which VolumeDoTexto reads
// back as 1450.
QString TextoVolume(double volume) { return br().toString(volume, 'f', 2).remove(QLatin1Char('.')); }

// ---------------------------------------------------------------- bag segment

bool SegmentoConfere(const QString &segmento, const QString &invertido)
{
    QString volta;
    volta.reserve(invertido.size());
    // Builds the conference text reversed, one character at a time: segment "12AB" matches
    // conference "BA21". Two empty texts match, so ValidaColeta checks emptiness first.
    for (auto it = invertido.crbegin(); it != invertido.crend(); ++it)
        volta.append(*it);
    return volta == segmento;
}

// The mask has the text's length, so the count of typed characters stays visible.
QString SegmentoOculto(const QString &texto) { return QString(texto.size(), QLatin1Char('*')); }

// ---------------------------------------------------------------- record checks

namespace {
VerificacaoColeta falha(CampoColeta campo, const QString &mensagem) { return {campo, mensagem}; }
} // namespace

VerificacaoColeta ValidaColeta(const DadosColeta &d)
{
    using C = CampoColeta;
    // A bag number of zero or less means no bag: the record passes unchecked.
    if (d.nBolsa <= 0)
        return {};
    const QString inicio = d.inicioTexto.trimmed();
    // The empty masked time trims to ":" and is caught before parsing; anything else must parse as
    // HH:mm, such as 07:30.
    if (inicio.isEmpty() || inicio == QLatin1String(":")
        || !QTime::fromString(d.inicioTexto.trimmed(), QStringLiteral("HH:mm")).isValid())
        return falha(C::InicioColeta, QStringLiteral("O campo Inicio Coleta não está corretamente preenchido!"));
    const QString fluxo = d.tempoFluxoTexto.trimmed();
    // Only empty text or exactly "0" is refused here.
    if (fluxo.isEmpty() || fluxo == QLatin1String("0"))
        return falha(C::TempoFluxo, QStringLiteral("O campo Tempo de Fluxo não está corretamente preenchido!"));
    const std::optional<double> volume = VolumeDoTexto(d.volumeTexto);
    // Unparsable text and the empty mask "0,00" both fail, since zero counts as not filled.
    if (!volume || *volume == 0.0)
        return falha(C::Volume, QStringLiteral("O Voleme Coletado deve ser preenchido!"));
    if (!d.temHemomix)
        return falha(C::Hemomix, QStringLiteral("O campo Hemomix não está preenchido!"));
    if (d.tipoBolsa.trimmed().isEmpty())
        return falha(C::TipoBolsa, QStringLiteral("O campo Tipo de Bolsa não está corretamente preenchido!"));
    const QString fab = d.fabricacaoTexto.trimmed();
    // The field holds month and year only; prefixing day 01 lets a real month and year parse as a
    // full date, so month 13 fails. The empty mask trims to "/".
    if (fab.isEmpty() || fab == QLatin1String("/")
        || !QDate::fromString(QStringLiteral("01/") + fab, QStringLiteral("dd/MM/yyyy")).isValid())
        return falha(C::DataFabricacao, QStringLiteral("O campo Data Fabricação não está corretamente preenchido!"));
    if (d.loteFabricacao.trimmed().isEmpty())
        return falha(C::LoteFabricacao, QStringLiteral("O Lote Fabricação deve ser preenchido!"));
    // Apheresis records pass without the three segment checks.
    if (d.codMotivoDoacao == kColetaAferese)
        return {};
    if (d.segmento.isEmpty())
        return falha(C::Segmento, QStringLiteral("O Segmento Bolsa deve ser preenchido!"));
    if (d.segmentoInvertido.isEmpty())
        return falha(C::SegmentoInvertido, QStringLiteral("O Segmento Bolsa Inverso deve ser preenchido!"));
    // A mismatch is reported on the Segmento field, not on the conference field.
    if (!SegmentoConfere(d.segmento, d.segmentoInvertido))
        return falha(C::Segmento, QStringLiteral("Segmento Bolsa e Segmento Bolsa Inverso não conferem !"));
    return {};
}

// ---------------------------------------------------------------- outcome

bool IncidenteColeta::temMotivoProvisorio() const
{
    // An empty slot (reason 0) never counts, whatever type text it still holds.
    for (int i = 0; i < 3; ++i)
        if (motivos[i] > 0 && tipos[i] == QLatin1String("P"))
            return true;
    return false;
}

QString MensagemInaptaProvisoria(const QDate &dataLiberacao)
{
    return QStringLiteral("Atenção! Doação Inapta Provisória. \rData Lib. ")
        + dataLiberacao.toString(QStringLiteral("dd/MM/yyyy"));
}

Desfecho DecideDesfecho(const std::optional<IncidenteColeta> &incidente, int nBolsa)
{
    Desfecho d;
    // Dereferences the incident, so it is only called inside the branch that has checked one is
    // present.
    auto temTipo = [&](const char *tipo) {
        for (int i = 0; i < 3; ++i)
            if (incidente->motivos[i] > 0 && incidente->tipos[i] == QLatin1String(tipo))
                return true;
        return false;
    };
    if (incidente && incidente->concluida == QLatin1String("N")) {
        // Definitive wins over provisional: reasons of types "P" and "D" in any slots give "ID".
        if (temTipo("D")) {
            d.status = QStringLiteral("ID");
            d.mensagem = kMsgInaptaDefinitiva;
        } else if (temTipo("P")) {
            d.status = QStringLiteral("IP");
            d.dataLiberacao = incidente->dataLiberacao;
            // Without a release date the status stays "IP" but carries a refusal and no message.
            if (!d.dataLiberacao.isValid())
                d.recusa = kMsgProvisoriaSemData;
            else
                d.mensagem = MensagemInaptaProvisoria(d.dataLiberacao);
        } else {
            // A discarded bag whose reasons are only of other types, or all empty, still releases
            // the donation with the incident warning.
            d.status = QStringLiteral("L");
            d.mensagem = kMsgComIntercorrencia;
        }
    } else {
        d.status = QStringLiteral("L");
        // A concluida of anything but "S" or "N", or no incident at all, gives the plain release
        // message.
        d.mensagem = incidente && incidente->concluida == QLatin1String("S") ? kMsgIntercorrenciaAposColeta
                                                                             : kMsgDoacaoLiberada;
    }
    // Applies to every release, including a discarded-bag one; "IP" and "ID" need no bag number.
    if (d.status == QLatin1String("L") && nBolsa < 1)
        d.recusa = kMsgSemBolsa;
    return d;
}

// ---------------------------------------------------------------- donation interval

std::optional<QDate> ProximaDoacao(int codMotivoDoacao, const QString &sexo, const QDate &hoje, int afereseNoMes)
{
    // Autologous and apheresis are checked before sex, so sex does not matter for them.
    if (codMotivoDoacao == kColetaAutologa)
        return hoje.addDays(1);
    if (codMotivoDoacao == kColetaAferese)
        return hoje.addDays(afereseNoMes <= 3 ? 1 : 30);
    if (sexo == QLatin1String("Masculino"))
        return hoje.addDays(60);
    if (sexo == QLatin1String("Feminino"))
        return hoje.addDays(90);
    return std::nullopt;
}

// ---------------------------------------------------------------- chairs

EstadoCadeira Cadeira::estado() const
{
    // The checks follow a chair's steps in order: seated, hemomix given, started, stopped; the
    // first unmet step names the state.
    if (!ocupada())
        return EstadoCadeira::Livre;
    if (idHemomix <= 0)
        return EstadoCadeira::AguardandoHemomix;
    if (!inicio.isValid())
        return EstadoCadeira::Pronta;
    if (!termino.isValid())
        return EstadoCadeira::Coletando;
    return EstadoCadeira::Cronometrada;
}

int PrimeiraCadeiraLivre(const std::array<bool, kCadeiras> &ocupadas)
{
    // Chair numbers start at 1: flags {taken, free, taken, free} give 2.
    for (int i = 0; i < kCadeiras; ++i)
        if (!ocupadas[i])
            return i + 1;
    return 0;
}
