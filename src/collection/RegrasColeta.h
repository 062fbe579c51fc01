#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <array>
#include <optional>

// The decisions of the collection room, free of widgets: flow time and end time,
// the volume warning, the bag segment conference, the checks of a collection record,
// the outcome that an incident gives, the next-donation date and the chair states.

// Donation kinds with a fixed meaning (as reception names them).
inline constexpr int kColetaAutologa = 2;
inline constexpr int kColetaAferese = 5;

// ---------------------------------------------------------------- flow time

// Whole minutes of a bleeding from its start to its end (times of day), counted as the
// collection room always counted them: whole part of D / 11574e-9 / 60, D the elapsed
// time in days. A bleeding that crosses midnight counts across it, never backwards.
int TempoFluxo(const QTime &inicio, const QTime &termino);

// The end of a bleeding: the start plus the flow written as hours and minutes
// (wrapping past midnight). None when the flow cannot be written as a time of day
// (negative, or 24 hours and more).
std::optional<QTime> TerminoPorFluxo(const QTime &inicio, int minutos);

// Leaving "Tempo Fluxo" on a donation that is not apheresis.
inline constexpr int kFluxoMaximo = 60;   // 60 minutes and more are refused
inline constexpr int kFluxoAviso = 12;    // above 12 minutes the room is warned
extern const QString kMsgFluxoInvalido;
extern const QString kMsgFluxoMaior12;
// The apheresis question when leaving "Tempo Fluxo".
QString PerguntaFluxoAferese(int minutos);

// Running time shown on a chair: "mm:ss", or "h:mm:ss" past an hour.
QString TempoDecorrido(const QTime &inicio, const QTime &agora);

// ---------------------------------------------------------------- volume

inline constexpr double kVolumeMinimo = 320.0;
inline constexpr double kVolumeMaximo = 480.0;
bool VolumeForaDoIndicado(double volume);
// "Volume de Coleta, fora do volume indicado!\rVol. Indicado: " and the indicated volume.
QString AvisoVolume(const QVariant &volumeIndicado);

// ---------------------------------------------------------------- bag segment

// The conference field typed backwards must give the segment exactly.
bool SegmentoConfere(const QString &segmento, const QString &invertido);
// What a segment field shows while the focus is elsewhere: one "*" per character.
QString SegmentoOculto(const QString &texto);

// ---------------------------------------------------------------- record checks

enum class CampoColeta {
    Nenhum, InicioColeta, TempoFluxo, Volume, Hemomix, TipoBolsa, DataFabricacao, LoteFabricacao, Segmento,
    SegmentoInvertido
};

// What the record view holds when "F11 - Salvar" is pressed (texts as shown).
struct DadosColeta {
    int nBolsa = 0;
    int codMotivoDoacao = 0;
    QString inicioTexto;        // "  :  " when empty
    QString tempoFluxoTexto;
    QString volumeTexto;        // "0,00" when nothing was collected
    bool temHemomix = false;
    QString tipoBolsa;
    QString fabricacaoTexto;    // "  /    " when empty
    QString loteFabricacao;
    QString segmento;
    QString segmentoInvertido;
};

struct VerificacaoColeta {
    CampoColeta campo = CampoColeta::Nenhum;
    QString mensagem;
    bool ok() const { return campo == CampoColeta::Nenhum; }
};

// The checks in their fixed order; the first failure is returned. A record without a
// bag (no bag number) is not checked.
VerificacaoColeta ValidaColeta(const DadosColeta &d);

// A typed volume ("450", "450,5", "1.450,00"); none when the text is not a number.
std::optional<double> VolumeDoTexto(const QString &texto);
QString TextoVolume(double volume);     // "450,00"

// ---------------------------------------------------------------- outcome

// The incident of a donation as the outcome reads it.
struct IncidenteColeta {
    QString concluida;                      // "S" bag used, "N" bag discarded
    std::array<int, 3> motivos {0, 0, 0};   // TabelaRejeicao.Controle, 0 when empty
    std::array<QString, 3> tipos;           // their Tipo ("D", "P", "I", "N")
    QDate dataLiberacao;                    // invalid when empty
    bool temMotivoProvisorio() const;
};

struct Desfecho {
    QString status;             // "L", "IP" or "ID"
    QString mensagem;           // shown with " Confirma Lançamento?"
    QString recusa;             // not empty: nothing may be saved, shown as an alert
    QDate dataLiberacao;        // "IP": the donor's release date
    bool recusado() const { return !recusa.isEmpty(); }
};

extern const QString kMsgDoacaoLiberada;
extern const QString kMsgIntercorrenciaAposColeta;
extern const QString kMsgInaptaDefinitiva;
extern const QString kMsgComIntercorrencia;
extern const QString kMsgSemBolsa;
extern const QString kMsgProvisoriaSemData;
extern const QString kConfirmaLancamento;
QString MensagemInaptaProvisoria(const QDate &dataLiberacao);

// The outcome of saving a collection record: no incident or a concluded one releases
// the donation; an incident whose bag is discarded decides by its reasons ("D" before
// "P"). A release without a bag is refused, and so is a provisional outcome whose
// incident has no release date.
Desfecho DecideDesfecho(const std::optional<IncidenteColeta> &incidente, int nBolsa);

// ---------------------------------------------------------------- donation interval

// The next-donation date of a released donation: autologous tomorrow; apheresis tomorrow
// up to 3 apheresis donations of the donor in the current month (the one saved counts),
// 30 days from 4 on; others 60 days for a man and 90 for a woman. None: leave it as is.
std::optional<QDate> ProximaDoacao(int codMotivoDoacao, const QString &sexo, const QDate &hoje,
                                   int afereseNoMes);

// ---------------------------------------------------------------- chairs

inline constexpr int kCadeiras = 4;

enum class EstadoCadeira { Livre, AguardandoHemomix, Pronta, Coletando, Cronometrada };

struct Cadeira {
    int numero = 0;
    int controle = 0;           // the seated donation, 0 when free
    int codDoador = 0;
    QString nome;
    int nBolsa = 0;
    int idHemomix = 0;
    QTime inicio;               // invalid when not started
    QTime termino;              // invalid when not stopped
    bool ocupada() const { return controle > 0; }
    EstadoCadeira estado() const;
};

// The first free chair (1 to 4) of those given, 0 when every chair is taken.
int PrimeiraCadeiraLivre(const std::array<bool, kCadeiras> &ocupadas);
