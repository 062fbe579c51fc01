/*
 * Claims and reads on the Doacoes rows of the collection room, each run inside the caller's
 * transaction so the caller commits or rolls back. Every state change is an Update whose Where
 * clause restates the state the row must still be in, and reivindica turns anything other than
 * exactly one changed row, or a unique-index violation, into a staleRow error. A donation goes
 * through the calls in order: SentaDoador sets the chair and the bag, AtribuiHemomix the mixer,
 * IniciaColeta the start, FinalizaColeta the stop and flow time, and MoveStatusColeta the outcome.
 * Each step's guard needs the one before it, so a call made out of order or repeated throws
 * staleRow.
 */
#include "ColetaBanco.h"

#include "db/Query.h"

namespace {

const QString kOutraEstacao = QStringLiteral("Registro alterado em outra estação: a coleta já mudou.");

// Runs a claim: no row changed, or a seated chair or mixer already taken by a write not
// yet committed elsewhere, means another workstation acted first.
void reivindica(db::Query &q)
{
    // A unique violation means a concurrent seating already took the chair or mixer. It is
    // reported as the same stale-row error, with the driver's text appended, while any other
    // database error passes through unchanged.
    try {
        q.exec();
    } catch (const db::DbError &e) {
        if (e.isUniqueViolation())
            throw db::DbError::staleRow(kOutraEstacao + QStringLiteral(" ") + e.text());
        throw;
    }
    // Exactly one row must change. Zero means the Where guard no longer matched, and more than one
    // is refused the same way.
    if (q.rowsAffected() != 1)
        throw db::DbError::staleRow(kOutraEstacao);
}

// Draws the next NBOLSA generator value in the caller's transaction and writes it to the donation,
// which must change exactly one row. Returns the number written.
int novaBolsa(db::Transaction &tr, int controle)
{
    const int nBolsa = int(tr.database().genId(QStringLiteral("NBOLSA"), tr));
    db::Query q(tr, QStringLiteral("Update Doacoes Set NBolsa = :xNBolsa Where Controle = :xControle"));
    q.bind(QStringLiteral("xNBolsa"), nBolsa).bind(QStringLiteral("xControle"), controle);
    reivindica(q);
    return nBolsa;
}

} // namespace

// Numbers every chair from 1 upward, then fills the chairs that a donation with SColeta 'AG' and
// STriagem 'L' sits on. Chairs with no such row keep only their number. Because the rows are
// ordered by chair and then Controle, the lowest Controle on a chair is the one kept.
std::array<Cadeira, kCadeiras> LeCadeiras(db::Transaction &tr)
{
    std::array<Cadeira, kCadeiras> cadeiras;
    for (int i = 0; i < kCadeiras; ++i)
        cadeiras[i].numero = i + 1;
    db::Query q(tr, QStringLiteral(
        "Select d.ColCadeira, d.Controle, d.CodDoador, p.Nome, d.NBolsa, d.Id_Hemomix, d.ColInicio, d.ColTermino "
        "From Doacoes d Join PacienteDoador p On p.Controle = d.CodDoador "
        "Where d.SColeta = 'AG' and d.STriagem = 'L' and d.ColCadeira between 1 and 4 "
        "Order By d.ColCadeira, d.Controle"));
    for (q.open(); !q.eof(); q.next()) {
        // The Where clause limits ColCadeira to 1 through 4, so the index runs from 0 to 3.
        Cadeira &c = cadeiras[q.value(0).toInt() - 1];
        if (c.ocupada())
            continue; // only the first donation of a chair counts
        c.controle = q.value(1).toInt();
        c.codDoador = q.value(2).toInt();
        c.nome = q.value(3).toString();
        c.nBolsa = q.value(4).toInt();
        c.idHemomix = q.value(5).toInt();
        // Null times become invalid QTime values, so a chair not yet started or stopped carries an
        // invalid inicio or termino.
        c.inicio = q.value(6).isNull() ? QTime() : q.value(6).toTime();
        c.termino = q.value(7).isNull() ? QTime() : q.value(7).toTime();
    }
    return cadeiras;
}

// Counts waiting rows with any non-zero ColCadeira, one per row rather than one per distinct
// chair. Returns 0 when the query yields no row.
int ContaCadeirasOcupadas(db::Transaction &tr)
{
    db::Query q(tr, QStringLiteral(
        "Select Count(Controle) as NumCadOculpadas From Doacoes Where (Doacoes.SColeta = 'AG') and (Doacoes.STriagem = 'L') and (Doacoes.COLCadeira <> 0)"));
    q.open();
    return q.eof() ? 0 : q.value(0).toInt();
}

Assento SentaDoador(db::Transaction &tr, int controle, int codUsuarioColeta, const QDateTime &dataHora,
                    const QTime &hora)
{
    // The motive and bag are read first. A missing row throws staleRow before any chair is chosen.
    db::Query d(tr, QStringLiteral("Select CodMotivoDoacao, NBolsa From Doacoes Where Controle = :xControle"));
    d.bind(QStringLiteral("xControle"), controle).open();
    if (d.eof())
        throw db::DbError::staleRow(kOutraEstacao);
    const bool aferese = d.value(0).toInt() == kColetaAferese;
    d.close();

    // The chairs are reread inside this transaction, so the choice reflects the database now. The
    // Update below still guards the chair in case another workstation seats someone first.
    const std::array<Cadeira, kCadeiras> agora = LeCadeiras(tr);
    std::array<bool, kCadeiras> ocupadas {};
    for (int i = 0; i < kCadeiras; ++i)
        ocupadas[i] = agora[i].ocupada();
    Assento a;
    a.cadeira = PrimeiraCadeiraLivre(ocupadas);
    // No free chair: return with cadeira 0 before any write or bag draw.
    if (a.cadeira == 0)
        return a;

    // the donation still waits off the chairs, and the chair is still free
    db::Query q(tr, QStringLiteral(
        "Update Doacoes Set ColCadeira = :xCadeira, Data_Coleta = :xDataHora, ColHrEnt = :xHora, "
        "Op_Coleta = :xOperador Where Controle = :xControle and SColeta = 'AG' and STriagem = 'L' "
        "and ColCadeira = 0 and (CodMotivoDoacao is distinct from 5 or NBolsa > 0) "
        "and not exists (Select 1 From Doacoes o Where o.SColeta = 'AG' and o.STriagem = 'L' "
        "and o.ColCadeira = :xCadeira)"));
    q.bind(QStringLiteral("xCadeira"), a.cadeira).bind(QStringLiteral("xDataHora"), dataHora);
    q.bind(QStringLiteral("xHora"), hora).bind(QStringLiteral("xOperador"), codUsuarioColeta);
    q.bind(QStringLiteral("xControle"), controle);
    reivindica(q);
    // An apheresis donation keeps the bag it already carries and reads it back. Every other motive
    // draws a new bag through novaBolsa. The Update above refuses a motive-5 row whose NBolsa is
    // not positive.
    if (!aferese) {
        a.nBolsa = novaBolsa(tr, controle);
    } else {
        db::Query b(tr, QStringLiteral("Select NBolsa From Doacoes Where Controle = :xControle"));
        b.bind(QStringLiteral("xControle"), controle).open();
        a.nBolsa = b.value(0).toInt();
    }
    return a;
}

// Records the sample time and user while the donation is off the chairs with no bag, then draws
// its bag. Because the guard needs coalesce(NBolsa, 0) = 0, a second call for the same donation
// changes no row and throws staleRow.
int PrimeiraEtapaAferese(db::Transaction &tr, int controle, int codUsuarioColeta, const QTime &hora)
{
    db::Query q(tr, QStringLiteral(
        "Update Doacoes Set Aferese_Coleta_Amostra = :xHora, Aferese_Op_Coleta_Amostra = :xOperador "
        "Where Controle = :xControle and SColeta = 'AG' and STriagem = 'L' and ColCadeira = 0 "
        "and CodMotivoDoacao = 5 and coalesce(NBolsa, 0) = 0"));
    q.bind(QStringLiteral("xHora"), hora).bind(QStringLiteral("xOperador"), codUsuarioColeta);
    q.bind(QStringLiteral("xControle"), controle);
    reivindica(q);
    return novaBolsa(tr, controle);
}

// A plain read: it returns true when a waiting donation seated on any chair holds the mixer. It
// reserves nothing; AtribuiHemomix's own not-exists guard decides a race.
bool HemomixOcupado(db::Transaction &tr, int idHemomix)
{
    db::Query qrLocHemomix(tr, QStringLiteral(
        "Select Controle From Doacoes Where Id_Hemomix = :pid_Hemomix and ColCadeira > 0 and SColeta = 'AG' "
        "and STriagem = 'L'"));
    qrLocHemomix.bind(QStringLiteral("pid_Hemomix"), idHemomix).open();
    return !qrLocHemomix.eof();
}

// The donation must still be on the given chair with no mixer (null or 0), and no other seated
// waiting donation may hold this mixer; otherwise staleRow is thrown. Assigning a mixer twice to
// the same donation therefore fails.
void AtribuiHemomix(db::Transaction &tr, int controle, int cadeira, int idHemomix)
{
    db::Query q(tr, QStringLiteral(
        "Update Doacoes Set Id_Hemomix = :xHemomix Where Controle = :xControle and ColCadeira = :xCadeira "
        "and SColeta = 'AG' and STriagem = 'L' and coalesce(Id_Hemomix, 0) = 0 "
        "and not exists (Select 1 From Doacoes o Where o.Id_Hemomix = :xHemomix and o.ColCadeira > 0 "
        "and o.SColeta = 'AG' and o.STriagem = 'L')"));
    q.bind(QStringLiteral("xHemomix"), idHemomix).bind(QStringLiteral("xControle"), controle);
    q.bind(QStringLiteral("xCadeira"), cadeira);
    reivindica(q);
}

// The start is set only after a mixer and before any earlier start, so a start without a mixer, or
// a second start, throws staleRow.
void IniciaColeta(db::Transaction &tr, int controle, int cadeira, const QTime &hora)
{
    db::Query q(tr, QStringLiteral(
        "Update Doacoes Set ColInicio = :xHora Where Controle = :xControle and ColCadeira = :xCadeira "
        "and SColeta = 'AG' and STriagem = 'L' and Id_Hemomix > 0 and ColInicio is null"));
    q.bind(QStringLiteral("xHora"), hora).bind(QStringLiteral("xControle"), controle);
    q.bind(QStringLiteral("xCadeira"), cadeira);
    reivindica(q);
}

int FinalizaColeta(db::Transaction &tr, int controle, int cadeira, const QTime &hora)
{
    // The start is read first because the flow time is computed from it. No row means the chair
    // was never started, was already stopped or no longer holds the donation.
    db::Query l(tr, QStringLiteral("Select ColInicio From Doacoes Where Controle = :xControle and "
                                   "ColCadeira = :xCadeira and SColeta = 'AG' and ColInicio is not null "
                                   "and ColTermino is null"));
    l.bind(QStringLiteral("xControle"), controle).bind(QStringLiteral("xCadeira"), cadeira).open();
    if (l.eof())
        throw db::DbError::staleRow(kOutraEstacao);
    const QTime inicio = l.value(0).toTime();
    l.close();
    const int fluxo = TempoFluxo(inicio, hora);
    // The guard repeats the start time read above, so the stored flow time always belongs to the
    // ColInicio it was computed from.
    db::Query q(tr, QStringLiteral(
        "Update Doacoes Set ColTermino = :xHora, TempoFluxo = :xFluxo Where Controle = :xControle "
        "and ColCadeira = :xCadeira and SColeta = 'AG' and ColInicio = :xInicio and ColTermino is null"));
    q.bind(QStringLiteral("xHora"), hora).bind(QStringLiteral("xFluxo"), fluxo);
    q.bind(QStringLiteral("xControle"), controle).bind(QStringLiteral("xCadeira"), cadeira);
    q.bind(QStringLiteral("xInicio"), inicio);
    reivindica(q);
    return fluxo;
}

void MoveStatusColeta(db::Transaction &tr, int controle, const QString &status)
{
    // Any status other than 'L' is also copied into STATUS, while 'L' changes SColeta alone. Both
    // forms need SColeta to still be 'AG', so a record already saved on another workstation throws
    // staleRow.
    const bool inapta = status != QLatin1String("L");
    db::Query q(tr, inapta ? QStringLiteral("Update Doacoes Set SColeta = :xStatus, Status = :xStatus "
                                            "Where Controle = :xControle and SColeta = 'AG'")
                           : QStringLiteral("Update Doacoes Set SColeta = :xStatus "
                                            "Where Controle = :xControle and SColeta = 'AG'"));
    q.bind(QStringLiteral("xStatus"), status).bind(QStringLiteral("xControle"), controle);
    reivindica(q);
}

int ContaAfereseNoMes(db::Transaction &tr, int codDoador, int mes, int ano)
{
    // Counts every motive-5 donation of the donor whose DataDoacao falls in the given month and
    // year, including the current one when it is already dated there. Returns 0 when the query
    // yields no row.
    db::Query qrCountAferese(tr, QStringLiteral(
        "Select Count(Controle) as Quant_Doacoes From doacoes Where coddoador = :xCodDoador "
        "and codmotivodoacao = 5 and extract(month from datadoacao) = :pmes and extract(year from datadoacao) = :pano"));
    qrCountAferese.bind(QStringLiteral("xCodDoador"), codDoador).bind(QStringLiteral("pmes"), mes);
    qrCountAferese.bind(QStringLiteral("pano"), ano).open();
    return qrCountAferese.eof() ? 0 : qrCountAferese.value(0).toInt();
}

std::optional<Intercorrencia> LeIntercorrencia(db::Transaction &tr, int codDoador, int codDoacao)
{
    // First 1, ordered by Id_Intercorrencia, takes the lowest id when a donation has several
    // incidents. The left joins keep the incident when a reason is missing, and that reason's type
    // then reads as an empty string.
    db::Query q(tr, QStringLiteral(
        "Select First 1 i.Id_Intercorrencia, i.Doacao_Concluida, i.Id_Intercorrencia1, i.Id_Intercorrencia2, "
        "i.Id_Intercorrencia3, t1.Tipo, t2.Tipo, t3.Tipo, i.Data_Liberacao, i.Descricao From Intercorrencias i "
        "Left Join TabelaRejeicao t1 On t1.Controle = i.Id_Intercorrencia1 "
        "Left Join TabelaRejeicao t2 On t2.Controle = i.Id_Intercorrencia2 "
        "Left Join TabelaRejeicao t3 On t3.Controle = i.Id_Intercorrencia3 "
        "Where i.Id_Doador = :pid_doador and i.Id_Doacao = :pdoacao Order By i.Id_Intercorrencia"));
    q.bind(QStringLiteral("pid_doador"), codDoador).bind(QStringLiteral("pdoacao"), codDoacao).open();
    if (q.eof())
        return std::nullopt;
    Intercorrencia r;
    r.id = q.value(0).toInt();
    r.incidente.concluida = q.value(1).toString().trimmed();
    // Columns 2 to 4 hold the three reason ids and columns 5 to 7 their types in the same order,
    // so reason i pairs with type i.
    for (int i = 0; i < 3; ++i) {
        r.incidente.motivos[i] = q.value(2 + i).toInt();
        r.incidente.tipos[i] = q.value(5 + i).toString().trimmed();
    }
    r.incidente.dataLiberacao = q.value(8).isNull() ? QDate() : q.value(8).toDate();
    r.descricao = q.value(9).toString();
    return r;
}

QList<MotivoColeta> LeMotivosColeta(db::Transaction &tr)
{
    QList<MotivoColeta> out;
    // Types are trimmed so that trailing blanks do not break comparisons with one-letter codes
    // such as the 'P' the incident window tests.
    db::Query q(tr, QStringLiteral("Select Controle, Descricao, Tipo From TabelaRejeicao Where Setor = 'COL' "
                                   "Order By Descricao"));
    for (q.open(); !q.eof(); q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().trimmed()});
    return out;
}

QList<Hemomix> LeHemomix(db::Transaction &tr)
{
    QList<Hemomix> out;
    // Ordered by id, so the list follows the mixers' numbering.
    db::Query q(tr, QStringLiteral("Select id_hemomix, hemomix, numero_serie From hemomix Order By id_hemomix"));
    for (q.open(); !q.eof(); q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

bool HaUsuarioColeta(db::Transaction &tr)
{
    // True when at least one user has Coleta 'S'; which user it is does not matter.
    db::Query q(tr, QStringLiteral("Select First 1 CodUsuario From Usuarios Where Coleta = 'S'"));
    q.open();
    return !q.eof();
}

std::optional<SegundaAmostra> LeSegundaAmostra(db::Transaction &tr, int nBolsa)
{
    // When several donations carry the bag number, the first row returned is used. Both sample
    // flags are trimmed.
    db::Query q(tr, QStringLiteral("Select Controle, SegundaAmostra, TerceiraAmostra From Doacoes Where NBolsa = :xNBolsa"));
    q.bind(QStringLiteral("xNBolsa"), nBolsa).open();
    if (q.eof())
        return std::nullopt;
    return SegundaAmostra {q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
}

void MarcaSegundaAmostra(db::Transaction &tr, int nBolsa, const QDate &data)
{
    // Runs without reivindica, so one or more changed rows pass and only zero throws staleRow. A
    // unique violation is not converted here.
    db::Query q(tr, QStringLiteral("Update Doacoes Set DATACOL_2AMOSTRA = :xData Where NBolsa = :xNBolsa"));
    q.bind(QStringLiteral("xData"), data).bind(QStringLiteral("xNBolsa"), nBolsa);
    q.exec();
    if (q.rowsAffected() < 1)
        throw db::DbError::staleRow(kOutraEstacao);
}
