// The claims raced by several workstations, one line of the table each (see Corrida.h).
// The workers call the functions the windows call, inside the same guarded write and with
// the same window message, so a loser is told exactly what the window would tell him.
#include "Corrida.h"

#include "collection/ColetaBanco.h"
#include "core/DataModule.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "core/TextoErro.h"
#include "db/Query.h"
#include "db/WriteGuard.h"
#include "donorcards/CarteirasBanco.h"
#include "laboratory/LaboratorioBanco.h"
#include "laboratory/SorologiaBanco.h"
#include "processing/FracionamentoBanco.h"
#include "processing/FracionamentoEspBanco.h"
#include "processing/LiberacaoBanco.h"
#include "reports/RegrasADMDoacoes.h"
#include "screening/TriagemBanco.h"
#include "stock/EstoqueBanco.h"
#include "stock/PainelBolsa.h"
#include "transfusion/TransfusaoBanco.h"

#include <QThread>

#include <any>
#include <stdexcept>

namespace corrida {

// ------------------------------------------------------------------ coordinator's helpers

int Base::novoId(const char *gerador) const { return int(tr->database().genId(QString::fromLatin1(gerador), *tr)); }

// Runs sql as a statement without a result set, binding each entry of params by name. novaDoacao
// and novoEstoque pass the same hash that insercao built the markers from, so every key has its
// ':key' in the text.
void Base::exec(const QString &sql, const QVariantHash &params) const
{
    db::Query q(*tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    // Nothing is committed here; the statement stays in whatever transaction the query was built
    // on.
    q.exec();
}

// Returns the first column of the first row, or a null QVariant when the query yields no row.
// Callers then call toInt() or toString(), so a missing row reads as 0 or as an empty string.
// count(*) always yields a row; single-row lookups may not.
QVariant Base::valor(const QString &sql, const QVariantHash &params) const
{
    db::Query q(*tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    // Only the first row is looked at. A query matching several rows gives whichever the database
    // returns first.
    return q.eof() ? QVariant() : q.value(0);
}

namespace {

// Builds an insert whose column list and ':name' markers come from one pass over the same hash.
// The two lists therefore stay in step even though QVariantHash order is unspecified. Example:
// {CONTROLE, STATUS} gives 'insert into DOACOES (CONTROLE,STATUS) values (:CONTROLE,:STATUS)',
// with the pair in either order. Keys go into the SQL text as they are, so each must be a valid
// column name.
QString insercao(const QString &tabela, const QVariantHash &colunas)
{
    QStringList nomes, marcas;
    for (auto it = colunas.begin(); it != colunas.end(); ++it) {
        nomes << it.key();
        marcas << QLatin1Char(':') + it.key();
    }
    return QStringLiteral("insert into %1 (%2) values (%3)").arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
}

} // namespace

// Inserts a donation row and returns its CONTROLE. The defaults give a row dated yesterday for
// doador, with CODMOTIVODOACAO 1, CODPACIENTE 0, STATUS AG and STRIAGEM L. Callers override or
// extend these through colunas, e.g. STATUS L or an NBOLSA.
int Base::novaDoacao(const QVariantHash &colunas) const
{
    // The generator is called before the merge. A CONTROLE in colunas would therefore still
    // consume a generator value and then replace it.
    QVariantHash c {{QStringLiteral("CONTROLE"), novoId("CAMPANHA")},
                    {QStringLiteral("CODDOADOR"), doador},
                    {QStringLiteral("DATADOACAO"), QDate::currentDate().addDays(-1)},
                    {QStringLiteral("CODMOTIVODOACAO"), 1},
                    {QStringLiteral("CODPACIENTE"), 0},
                    {QStringLiteral("STATUS"), QStringLiteral("AG")},
                    {QStringLiteral("STRIAGEM"), QStringLiteral("L")}};
    // QHash::insert(other) replaces same-named keys, so caller columns win over the defaults. Keys
    // are case sensitive, so an override must be spelled in upper case like the defaults;
    // otherwise both spellings would reach the insert.
    c.insert(colunas);
    exec(insercao(QStringLiteral("DOACOES"), c), c);
    // The key is read back from the merged hash, not from the database, so a CONTROLE given by the
    // caller is what comes back.
    return c.value(QStringLiteral("CONTROLE")).toInt();
}

// Inserts one component of donation doacao and returns its CODESTOQUE. The defaults are product 2,
// Pendente, SEQFRACIONA 1, entry today, valid 30 days, unit 1. Overrides follow the same merge
// rule as novaDoacao, e.g. CODPRODUTO 4 in the undo rounds or Liberada in the bag helpers.
int Base::novoEstoque(int doacao, const QVariantHash &colunas) const
{
    QVariantHash c {{QStringLiteral("CODESTOQUE"), novoId("CODESTOQUE")},
                    {QStringLiteral("CODDOACAO"), doacao},
                    {QStringLiteral("CODPRODUTO"), 2},
                    {QStringLiteral("SITUACAO"), QStringLiteral("Pendente")},
                    {QStringLiteral("SEQFRACIONA"), 1},
                    {QStringLiteral("DATALANC"), QDate::currentDate()},
                    {QStringLiteral("VALIDADE"), QDateTime::currentDateTime().addDays(30)},
                    {QStringLiteral("ID_UND_TRANSF"), 1}};
    c.insert(colunas);
    // The same hash supplies the column list and the bound values, so every column named has its
    // value.
    exec(insercao(QStringLiteral("ESTOQUE"), c), c);
    return c.value(QStringLiteral("CODESTOQUE")).toInt();
}

// ------------------------------------------------------------------ the workers' side

namespace {

// Message sink that records only the text of the latest message and discards its kind.
// limpaMensagens must run before a write for ultimaMensagem to report that write's text rather
// than an older one.
class Gravador : public MessageService {
public:
    bool show(MsgKind, const QString &text) override
    {
        // Overwritten on each message, so a write that shows several messages leaves only the
        // last.
        ultima = text;
        return true; // a confirmation is answered Yes, as the user who clicked would
    }
    QString ultima;
};

// Function-local static built on first use. Every caller in the process shares this one instance,
// and with it ultima.
Gravador &gravador()
{
    static Gravador g;
    return g;
}

// Operator code expected in a row's operator column when worker k won. The checks compare against
// operador(v) for the winner v.
int operador(int k) { return kOperadorBase + k; }

// A window's guarded write: won when it committed, else what the window showed.
Tentativa janela(db::Transaction &tr, const QString &mensagemJanela, const std::function<void()> &trabalho,
                 WriteKind kind = WriteKind::Save, bool detalhe = false)
{
    // Cleared first so that a failed write reports the message it showed itself, not one left over
    // from an earlier claim.
    limpaMensagens();
    // guardedWrite's boolean decides the outcome. mensagemJanela and the detalhe flag are passed
    // through as the window passes them.
    if (guardedWrite(tr, mensagemJanela, trabalho, kind, detalhe))
        return {true, {}};
    // On failure the loser's text is whatever the sink received last during this write.
    return {false, ultimaMensagem()};
}

// A loss decided without a guarded write, e.g. when the pre-read already shows the resource taken
// or the plan is refused. It carries the text the window would show.
Tentativa perdeu(const QString &mensagem) { return {false, mensagem}; }

// Picks the colon-separated field i and converts it. '17:3:5' with i = 1 gives 3. A missing field
// or non-numeric text gives 0, because section returns an empty string and its toInt() is 0.
int inteiro(const QString &arg, int i = 0) { return arg.section(QLatin1Char(':'), i, i).toInt(); }

// The row the coordinator checks, by its key.
QVariantHash linha(const Base &b, const QString &sql, int chave)
{
    db::Query q(*b.tr, sql);
    // The SQL must use the marker :xChave. Only the first row is read, so callers key the query to
    // at most one row. An absent row leaves the hash empty, and later lookups return null values.
    q.bind(QStringLiteral("xChave"), chave).open();
    QVariantHash h;
    if (!q.eof())
        for (int i = 0; i < q.fieldCount(); ++i)
            h.insert(q.field(i).name.toUpper(), q.value(i));
    return h;
}

// The user the row names must be the winner's.
bool mesmoOperador(const QVariantHash &h, const QString &coluna, int vencedor, QString *falha)
{
    // A missing column reads as 0 and passes only if operador(vencedor) is 0. On a mismatch falha
    // receives the column, its value and the winner, so falha must not be null.
    if (h.value(coluna).toInt() == operador(vencedor))
        return true;
    *falha = QStringLiteral("%1 = %2, the winner was worker %3").arg(coluna, h.value(coluna).toString()).arg(vencedor);
    return false;
}

// Returns the condition unchanged and fills falha only when it is false. Checks therefore chain
// with &&, and the first one that fails leaves its text while the rest are skipped.
bool exige(bool condicao, const QString &texto, QString *falha)
{
    if (!condicao)
        *falha = texto;
    return condicao;
}

// Gives every worker the same argument, the target's key as text. alvo 42 with 3 workers yields
// '42','42','42'.
QStringList mesmoAlvo(int alvo, int trabalhadores) { return QStringList(trabalhadores, QString::number(alvo)); }

// The collection room emptied: the seated donations are taken as collected.
void esvaziaSala(const Base &b)
{
    // Runs at the start of the chair and mixer rounds. It sets SColeta to L on donations still
    // seated from earlier rounds, so they stop counting as occupying a chair and the room does not
    // fill up across rounds.
    b.exec(QStringLiteral("update Doacoes set SColeta = 'L' where SColeta = 'AG' and STriagem = 'L' and ColCadeira > 0"));
}

// These texts are used both by the writes and in the message lists at the end of the claims, so
// the two stay identical.
const QString kMsgErroGravarColeta = QStringLiteral("Erro ao gravar no banco de dados!");
const QString kMsgCadeirasCheias = QStringLiteral("Não Há Cadeiras Vazias!");
const QString kMsgHemomixUtilizado = QStringLiteral("Hemomix já Utilizado em outra cadeira!");
const QString kMsgSalvarProcessamento = QStringLiteral("Erro ao salvar dados! Favor tentar novamente.");

// A released bag out of storage, of a typed donation, and one transfusion record per
// workstation (patient O+): "bag:record:donation".
QStringList preparaEmissao(const Base &b, int, int n)
{
    // Every stage column is set to L, STATUS to L and SOROLIB to 1, replacing novaDoacao's STATUS
    // AG. The group is 4 and the Rh 1, and the bag number is drawn from NBOLSA.
    const int d = b.novaDoacao({{QStringLiteral("STATUS"), QStringLiteral("L")},
                                {QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                {QStringLiteral("STIPAGEM"), QStringLiteral("L")},
                                {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("L")},
                                {QStringLiteral("SSOROLOGIA"), QStringLiteral("L")},
                                {QStringLiteral("SOROLIB"), 1},
                                {QStringLiteral("GRUPOSANGUINEO"), 4},
                                {QStringLiteral("FATORRH"), 1},
                                {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}});
    // One component, already Liberada with both release marks set and SAIDA_ESTOQUE at the current
    // time. Every worker's argument names this same component.
    const int e = b.novoEstoque(d, {{QStringLiteral("SITUACAO"), QStringLiteral("Liberada")},
                                    {QStringLiteral("LIBERACAO"), 1},
                                    {QStringLiteral("LIBERACAO2"), 1},
                                    {QStringLiteral("SAIDA_ESTOQUE"), QDateTime::currentDateTime()}});
    QStringList a;
    // One Pendente transfusion record per worker, all for the Base's paciente. Each argument joins
    // the shared bag, the worker's own record and the donation: '15:701:90' for worker 0 and
    // '15:702:90' for worker 1 give the same bag and different records.
    for (int k = 0; k < n; ++k) {
        const int ficha = b.novoId("TRANSFUSOES");
        b.exec(QStringLiteral("insert into Transfusoes (Controle, CodPaciente, DataSolicitacao, Situacao) "
                              "values (:c, :p, :d, 'Pendente')"),
               {{QStringLiteral("c"), ficha}, {QStringLiteral("p"), b.paciente}, {QStringLiteral("d"), QDate::currentDate()}});
        a << QStringLiteral("%1:%2:%3").arg(e).arg(ficha).arg(d);
    }
    return a;
}

// A new line of the record with the bag, saved as the transfusion window saves it.
Tentativa emite(const QString &arg)
{
    // Field 0 is the bag and field 1 this worker's record. The donation in field 2 is not read
    // here.
    const int estoque = inteiro(arg, 0), ficha = inteiro(arg, 1);
    // One guarded write on Transacao1. It first inserts the Trans_Produto line with a new
    // CODTRANSPROD, then builds the issuing context and asks GravaSituacaoEstoque to set the bag
    // Reservado for this record. Passing true shows the detailed error, as the transfusion window
    // does.
    return janela(DM->Transacao1, QStringLiteral("Erro ao salvar item de produto! Favor tente novamente."), [&] {
        db::Query q(DM->Transacao1, QStringLiteral("insert into Trans_Produto (CodTransProd, CodTransfusao, "
                                                   "CodEstoque, Situacao) values (:xCod, :xFicha, :xEstoque, 'Reservado')"));
        q.bind(QStringLiteral("xCod"), DM->GetGenID(QStringLiteral("CODTRANSPROD")))
            .bind(QStringLiteral("xFicha"), ficha).bind(QStringLiteral("xEstoque"), estoque).exec();
        const ContextoEmissao ctx = ContextoDaTransfusao(DM->Transacao1, ficha, DM->IdUnidadeTransfusional,
                                                         DM->DataHoraServidor());
        // A returned result means the bag could not be taken, e.g. because another record got it
        // first. Its text is shown and db::Abort ends the write as a loss, taking the already
        // inserted line with it.
        if (auto r = GravaSituacaoEstoque(DM->Transacao1, estoque, ficha, QString(), QStringLiteral("Reservado"),
                                          DM->DataSistema, ctx)) {
            // informacao chooses a notice over an alert, matching how the window shows the same
            // result.
            r->informacao ? msgAviso(r->mensagem) : msgAlerta(r->mensagem);
            throw db::Abort();
        }
    }, WriteKind::Save, true);
}

// The bag held by the winner's record only, with its one line.
bool emitida(const Base &b, const QStringList &args, int v, QString *falha)
{
    // The bag comes from args[0], since every worker shares it. The expected record comes from the
    // winner's own argument, args[v].
    const int estoque = inteiro(args[0], 0), ficha = inteiro(args[v], 1);
    // The stock row must name the winner's record and read Reservado.
    const QVariantHash h = linha(b, QStringLiteral("select CodTransfusao, Situacao from Estoque where CodEstoque = :xChave"), estoque);
    // Counts every Trans_Produto line on the bag. A loser's line left behind makes the count
    // exceed 1.
    const int linhas = b.valor(QStringLiteral("select count(*) from Trans_Produto where CodEstoque = :c"),
                               {{QStringLiteral("c"), estoque}}).toInt();
    // Both conditions must hold. The first failure's text names the record the bag is held by, or
    // the number of lines found.
    return exige(h.value(QStringLiteral("CODTRANSFUSAO")).toInt() == ficha
                     && h.value(QStringLiteral("SITUACAO")).toString() == QLatin1String("Reservado"),
                 QStringLiteral("the bag is held by record %1, the winner's is %2")
                     .arg(h.value(QStringLiteral("CODTRANSFUSAO")).toInt()).arg(ficha), falha)
        && exige(linhas == 1, QStringLiteral("the bag is on %1 records").arg(linhas), falha);
}

// (a function: the texts it lists are globals of other files)
QStringList mensagensEmissao()
{
    return {kMsgOutraEstacao,
            QStringLiteral("A situação da bolsa foi alterada em outra estação. Não é possível gravar o produto."),
            kMsgNaoDisponivel};
}

// A released component out of storage, of a typed donation: "unit:bag".
QString bolsaLiberada(const Base &b, const QVariantHash &colunas = {})
{
    // The bag number is drawn once and used twice: as the donation's NBOLSA and in the returned
    // 'unit:bag' text. leBolsaDaJanela can therefore find the bag by both numbers.
    const int nBolsa = b.novoId("NBOLSA");
    // Every stage is L and SOROLIB is 1, as in preparaEmissao, but with group 1.
    const int d = b.novaDoacao({{QStringLiteral("STATUS"), QStringLiteral("L")},
                                {QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                {QStringLiteral("STIPAGEM"), QStringLiteral("L")},
                                {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("L")},
                                {QStringLiteral("SSOROLOGIA"), QStringLiteral("L")},
                                {QStringLiteral("SOROLIB"), 1},
                                {QStringLiteral("GRUPOSANGUINEO"), 1},
                                {QStringLiteral("FATORRH"), 1},
                                {QStringLiteral("NBOLSA"), nBolsa}});
    // By default the component is Liberada with both marks, holds 300 ml and left storage an hour
    // ago. colunas replaces any of these; armazenamento does so with SAIDA_ESTOQUE and
    // fracionamento-esp adds SISTEMA and PESO.
    QVariantHash c {{QStringLiteral("SITUACAO"), QStringLiteral("Liberada")},
                    {QStringLiteral("LIBERACAO"), 1},
                    {QStringLiteral("LIBERACAO2"), 1},
                    {QStringLiteral("VOLUME"), 300},
                    {QStringLiteral("SAIDA_ESTOQUE"), QDateTime::currentDateTime().addSecs(-3600)}};
    c.insert(colunas);
    // Example: component 55 of bag 9001 yields '55:9001'.
    return QStringLiteral("%1:%2").arg(b.novoEstoque(d, c)).arg(nBolsa);
}

// The bag as the stock windows read it, by its two numbers; a bag the window would refuse
// is a fault of the round's preparation.
QVariantHash leBolsaDaJanela(const QString &arg)
{
    // leBolsa takes the bag number (field 1) before the unit (field 0), the reverse of the
    // argument's order.
    const QVariantHash h = estoque::leBolsa(DM->Transacao1, inteiro(arg, 1), inteiro(arg, 0));
    // Raised during the pre-read, before any write, so it surfaces as an exception rather than as
    // a lost Tentativa.
    if (h.isEmpty())
        throw std::runtime_error("bag not found");
    return h;
}

// An empty message means the window check accepts. Any text throws, so a verification that refuses
// the prepared bag is not mistaken for losing the race.
void recusaPreparo(const QString &mensagem)
{
    if (!mensagem.isEmpty())
        throw std::runtime_error(("the window refused the bag: " + mensagem).toStdString());
}

// The stock windows' write (their own wrapper, not the guarded write of the others).
Tentativa janelaEstoque(const std::function<void()> &trabalho)
{
    // Same protocol as janela, but the write goes through estoque::gravaComErro on Transacao1, and
    // no window text is passed. The loser's text is whatever the sink received last.
    limpaMensagens();
    // gravaComErro's boolean decides the outcome, as guardedWrite's does in janela.
    if (estoque::gravaComErro(DM->Transacao1, trabalho))
        return {true, {}};
    return {false, ultimaMensagem()};
}

// The agencies the workstations send the bag to: three transfusion units, then an outside one.
estoque::Agencia agenciaDoTrabalhador(int k)
{
    // The agency code is k % 4 + 2: workers 0 to 3 get agencies 2 to 5, and worker 4 wraps back to
    // 2. A null ID_UND_TRANSF reads as 0. The check of the transfer claim relies on this same
    // formula.
    db::Query q(DM->Transacao1, QStringLiteral("select CODAGENCIA, AGENCIA, coalesce(ID_UND_TRANSF, 0) from AGENCIAS "
                                               "where CODAGENCIA = :c"));
    q.bind(QStringLiteral("c"), k % 4 + 2).open();
    // A missing agency is a setup fault and throws rather than counting as a loss.
    if (q.eof())
        throw std::runtime_error("no agency for the worker");
    return {q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()};
}

// Builds the table of claims. Each entry gives a name, a preparation that returns one argument per
// worker, a pre-read whose result reaches the write as lido, the write returning a Tentativa, a
// check of the winner's result, and the window texts expected from losers.
QList<Reivindicacao> monta()
{
    QList<Reivindicacao> t;

    // ---- the chair: each workstation seats its own donor, one chair is free
    t.append({QStringLiteral("cadeira"),
              [](const Base &b, int r, int n) {
                  // Frees seats left from earlier rounds before three of the four chairs are
                  // filled again.
                  esvaziaSala(b);
                  // The free chair rotates with the round: round 0 leaves chair 1, round 5 leaves
                  // chair 2.
                  const int livre = r % 4 + 1;
                  // Three preset seated donations plus the winner's make the four the check
                  // expects.
                  for (int c = 1; c <= 4; ++c)
                      if (c != livre)
                          b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("AG")}, {QStringLiteral("COLCADEIRA"), c}});
                  QStringList a;
                  // Each worker gets its own donation, SColeta AG with no chair, and competes for
                  // the single free seat.
                  for (int k = 0; k < n; ++k)
                      a << QString::number(b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("AG")},
                                                         {QStringLiteral("COLCADEIRA"), 0}}));
                  return a;
              },
              [](int, const QString &) -> std::any { return ContaCadeirasOcupadas(DM->Transacao1); },
              [](int, const QString &arg, const std::any &lido) {
                  // If the occupied count read before the write has already reached kCadeiras, the
                  // worker loses without writing and gets the full-room text, as the window
                  // refuses before saving.
                  if (std::any_cast<int>(lido) >= kCadeiras)
                      return perdeu(kMsgCadeirasCheias);
                  // Otherwise SentaDoador runs in a guarded write, with the detailed error on.
                  return janela(DM->Transacao1, kMsgErroGravarColeta, [&] {
                      const Assento a = SentaDoador(DM->Transacao1, arg.toInt(), DM->CodUsuarioColeta,
                                                    DM->DataHoraServidor(), DM->HoraServidor());
                      // A chair of 0 means no seat was left at write time. The alert text becomes
                      // the loser's message, and db::Abort makes the write a loss.
                      if (a.cadeira == 0) {
                          msgAlerta(kMsgCadeirasCheias);
                          throw db::Abort();
                      }
                  }, WriteKind::Save, true);
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  // Walks every worker's donation. A seated donation that is not the winner's
                  // fails at once. The winner's must have a bag number and the winner's collection
                  // operator.
                  int sentados = 0;
                  for (int k = 0; k < args.size(); ++k) {
                      const QVariantHash h = linha(b, QStringLiteral("select ColCadeira, NBolsa, Op_Coleta from Doacoes "
                                                                     "where Controle = :xChave"), args[k].toInt());
                      if (h.value(QStringLiteral("COLCADEIRA")).toInt() == 0)
                          continue;
                      ++sentados;
                      // With no winner, v matches no k, so any seated donation fails here.
                      if (k != v)
                          return exige(false, QStringLiteral("worker %1's donor is seated too").arg(k), falha);
                      if (!exige(h.value(QStringLiteral("NBOLSA")).toInt() > 0, QStringLiteral("seated without a bag"), falha)
                          || !mesmoOperador(h, QStringLiteral("OP_COLETA"), v, falha))
                          return false;
                  }
                  // Exactly one worker's donation is seated and four donations are on chairs: the
                  // three preset plus the winner's. Two sitters, or a sitter put in an occupied
                  // chair, breaks one of the counts.
                  const int naCadeira = b.valor(QStringLiteral("select count(*) from Doacoes where SColeta = 'AG' and "
                                                               "STriagem = 'L' and ColCadeira > 0")).toInt();
                  return exige(sentados == 1 && naCadeira == 4,
                               QStringLiteral("%1 donors seated, %2 on the chairs").arg(sentados).arg(naCadeira), falha);
              },
              {kMsgOutraEstacao, kMsgCadeirasCheias}});

    // ---- the mixer: four seated donors, every workstation picks the same mixer
    t.append({QStringLiteral("hemomix"),
              [](const Base &b, int r, int n) {
                  // Seated donations from earlier rounds are freed. Worker k's donor sits in chair
                  // k % 4 + 1, and every argument names the same mixer, r % 5 + 1. For round 7,
                  // worker 5's argument is 'donation:2:3'.
                  esvaziaSala(b);
                  QStringList a;
                  const int hemomix = r % 5 + 1;
                  for (int k = 0; k < n; ++k)
                      a << QStringLiteral("%1:%2:%3")
                               .arg(b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("AG")},
                                                  {QStringLiteral("COLCADEIRA"), k % 4 + 1}}))
                               .arg(k % 4 + 1)
                               .arg(hemomix);
                  return a;
              },
              [](int, const QString &arg) -> std::any { return HemomixOcupado(DM->Transacao1, inteiro(arg, 2)); },
              [](int, const QString &arg, const std::any &lido) {
                  // A mixer already taken when read is a loss without writing, with the window's
                  // text.
                  if (std::any_cast<bool>(lido))
                      return perdeu(kMsgHemomixUtilizado);
                  return janela(DM->Transacao1, kMsgErroGravarColeta, [&] {
                      // AtribuiHemomix gets the donation, chair and mixer from fields 0, 1 and 2.
                      AtribuiHemomix(DM->Transacao1, inteiro(arg, 0), inteiro(arg, 1), inteiro(arg, 2));
                  }, WriteKind::Save, true);
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  // Exactly the winner's donation has a non-zero Id_Hemomix. The inequality of the
                  // two booleans fails when the winner has none or when any loser has one. A null
                  // mixer reads as 0 through coalesce.
                  for (int k = 0; k < args.size(); ++k) {
                      const int h = b.valor(QStringLiteral("select coalesce(Id_Hemomix, 0) from Doacoes where Controle = :c"),
                                            {{QStringLiteral("c"), inteiro(args[k])}}).toInt();
                      if ((h != 0) != (k == v))
                          return exige(false, QStringLiteral("worker %1's donor has mixer %2, the winner was %3").arg(k).arg(h).arg(v), falha);
                  }
                  return true;
              },
              {kMsgOutraEstacao, kMsgHemomixUtilizado}});

    // ---- the collection record's outcome
    t.append({QStringLiteral("coleta"),
              [](const Base &b, int, int n) {
                  // One donation with SColeta AG and a bag number, shared by every worker. Nothing
                  // is read before the write.
                  return mesmoAlvo(b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("AG")},
                                                 {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}}), n);
              },
              [](int, const QString &) -> std::any { return {}; },
              [](int k, const QString &arg, const std::any &) {
                  return janela(DM->Transacao1, kMsgErroGravarColeta, [&] {
                      // Odd workers move it to IP and even workers to L, so the stored state shows
                      // which parity won.
                      MoveStatusColeta(DM->Transacao1, arg.toInt(), k % 2 ? QStringLiteral("IP") : QStringLiteral("L"));
                  }, WriteKind::Save, true);
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  // Only args[0] is needed, since every argument names the same donation.
                  const QVariantHash h = linha(b, QStringLiteral("select SColeta, Status from Doacoes where Controle = :xChave"), args[0].toInt());
                  const QString esperado = v % 2 ? QStringLiteral("IP") : QStringLiteral("L");
                  // With an odd winner, SColeta and Status must both be IP. With an even winner,
                  // SColeta must be L while Status stays AG. Worker 3 winning expects IP/IP;
                  // worker 2 expects L/AG.
                  return exige(h.value(QStringLiteral("SCOLETA")).toString() == esperado
                                   && h.value(QStringLiteral("STATUS")).toString() == (v % 2 ? esperado : QStringLiteral("AG")),
                               QStringLiteral("SColeta %1 / Status %2 after worker %3 won")
                                   .arg(h.value(QStringLiteral("SCOLETA")).toString(), h.value(QStringLiteral("STATUS")).toString())
                                   .arg(v),
                               falha);
              },
              {kMsgOutraEstacao}});

    // ---- the sample reception of a sector (the three sectors in turn)
    t.append({QStringLiteral("recepcao"),
              [](const Base &b, int r, int n) {
                  // Field 1 is the sector, r % 3 + 1, so rounds 0, 1 and 2 cover sectors 1, 2 and
                  // 3 in turn.
                  const int d = b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                              {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}});
                  return QStringList(n, QStringLiteral("%1:%2").arg(d).arg(r % 3 + 1));
              },
              [](int, const QString &) -> std::any { return carimboRecepcao(DM->DataHoraServidor()); },
              [](int k, const QString &arg, const std::any &lido) {
                  // res starts as Recepcionada so that a write lost for another reason keeps the
                  // message the guarded write showed. Only a refusal from RegistraRecepcao
                  // replaces that text.
                  ResultadoRecepcao res = ResultadoRecepcao::Recepcionada;
                  Tentativa t = janela(DM->Transacao1, QStringLiteral("Erro ao gravar no banco de dados!"), [&] {
                      // The timestamp read before the write is passed in, and the weight is 450 +
                      // k so the check can tell whose weight was stored. setorRecepcao's result is
                      // dereferenced, so field 1 must name a known sector.
                      res = RegistraRecepcao(DM->Transacao1, *setorRecepcao(inteiro(arg, 1)), inteiro(arg, 0),
                                             std::any_cast<QDateTime>(lido), DM->CodUsuarioLogado, 450 + k);
                      // A refusal aborts without showing anything, which is why the window's text
                      // is filled in after the write.
                      if (res != ResultadoRecepcao::Recepcionada)
                          throw db::Abort();
                  });
                  // A worker that finds the bag already received gets 'Bolsa já recepcionada!'.
                  // Any other refusal gets the invalid-bag-number text.
                  if (!t.venceu && res != ResultadoRecepcao::Recepcionada)
                      t.mensagem = res == ResultadoRecepcao::JaRecepcionada ? QStringLiteral("Bolsa já recepcionada!")
                                                                             : QStringLiteral("Número de Bolsa invalido!");
                  return t;
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  // The operator column to check depends on the sector and is put into the SQL
                  // text by name.
                  const SetorRecepcao *s = setorRecepcao(inteiro(args[0], 1));
                  const QVariantHash h = linha(b, QStringLiteral("select %1, ColPeso from Doacoes where Controle = :xChave")
                                                      .arg(s->colunaOperador), inteiro(args[0]));
                  // The weight is checked only for sectors with pedePeso. There it must be 450 +
                  // v, e.g. 452 when worker 2 won.
                  return mesmoOperador(h, s->colunaOperador.toUpper(), v, falha)
                      && (!s->pedePeso || exige(h.value(QStringLiteral("COLPESO")).toInt() == 450 + v,
                                                QStringLiteral("the weight is not the winner's"), falha));
              },
              {kMsgOutraEstacao, QStringLiteral("Bolsa já recepcionada!")}});

    // ---- the self-exclusion vote
    t.append({QStringLiteral("voto"),
              [](const Base &b, int, int n) {
                  return mesmoAlvo(b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")}}), n);
              },
              [](int, const QString &) -> std::any { return {}; },
              [](int k, const QString &arg, const std::any &) {
                  return janela(DM->Transacao1, QStringLiteral("Erro ao realizar processamento!"), [&] {
                      // Odd workers vote N and even workers vote S. The check maps the stored vote
                      // back to the winner's parity.
                      RegistraVoto(DM->Transacao1, arg.toInt(), k % 2 ? QStringLiteral("N") : QStringLiteral("S"));
                  });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  const QString voto = b.valor(QStringLiteral("select AutoExclusao from Doacoes where Controle = :c"),
                                               {{QStringLiteral("c"), args[0].toInt()}}).toString();
                  return exige(voto == (v % 2 ? QStringLiteral("N") : QStringLiteral("S")),
                               QStringLiteral("vote %1 stored, worker %2 won").arg(voto).arg(v), falha);
              },
              {kMsgOutraEstacao}});

    // ---- the typing save: every workstation types another group
    t.append({QStringLiteral("tipagem"),
              [](const Base &b, int, int n) {
                  // One donation with STipagem AG and a bag number, shared by every worker.
                  return mesmoAlvo(b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                                 {QStringLiteral("STIPAGEM"), QStringLiteral("AG")},
                                                 {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}}), n);
              },
              [](int, const QString &) -> std::any { return {}; },
              [](int k, const QString &arg, const std::any &) {
                  // Worker k stores group k % 4 + 1 and Rh k % 2 + 1; worker 5 gives group 2 and
                  // Rh 2. Workers 0 and 4 store the same pair, so the operator is what names the
                  // winner.
                  const QList<QPair<QString, QVariant>> mudancas {{QStringLiteral("GRUPOSANGUINEO"), k % 4 + 1},
                                                                  {QStringLiteral("FATORRH"), k % 2 + 1}};
                  return janela(DM->Transacao1, QStringLiteral("Erro ao salvar informações! Favor tente novamente."), [&] {
                      GravaTipagem(DM->Transacao1, arg.toInt(), mudancas, QStringLiteral("L"), DM->DataSistema,
                                   DM->CodUsuarioLogado);
                  });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  const QVariantHash h = linha(b, QStringLiteral("select Op_Tipagem, GrupoSanguineo, FatorRh, STipagem "
                                                                 "from Doacoes where Controle = :xChave"), args[0].toInt());
                  // Operator first, then group and Rh. Both must be the winner's.
                  return mesmoOperador(h, QStringLiteral("OP_TIPAGEM"), v, falha)
                      && exige(h.value(QStringLiteral("GRUPOSANGUINEO")).toInt() == v % 4 + 1
                                   && h.value(QStringLiteral("FATORRH")).toInt() == v % 2 + 1,
                               QStringLiteral("the group stored is not the winner's"), falha);
              },
              {kMsgOutraEstacao}});

    // ---- the serology decision: half release, half ask for a second sample
    t.append({QStringLiteral("sorologia"),
              [](const Base &b, int, int n) {
                  // Serology AG, the other stages L, and a bag number.
                  const int d = b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                              {QStringLiteral("STIPAGEM"), QStringLiteral("L")},
                                              {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("L")},
                                              {QStringLiteral("SSOROLOGIA"), QStringLiteral("AG")},
                                              {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}});
                  b.novoEstoque(d, {});   // fractionated: its component waits for the serology
                  return mesmoAlvo(d, n);
              },
              [](int, const QString &arg) -> std::any {
                  // The pre-read uses Transacao4, the same transaction the decision is later
                  // written on.
                  db::Query q(DM->Transacao4, QStringLiteral("select NBolsa, DataDoacao, SSorologia, SegundaAmostra, "
                                                             "TerceiraAmostra from Doacoes where Controle = :c"));
                  q.bind(QStringLiteral("c"), arg.toInt()).open();
                  // The values as read travel to GravaDecisao inside DoacaoLida. The write
                  // receives the state the window saw, not a fresh read.
                  return sorologia::DoacaoLida {arg.toInt(), q.value(0).toInt(), q.value(1).toDate(), q.value(2).toString(),
                                                q.value(3).toString(), q.value(4).toString()};
              },
              [](int k, const QString &, const std::any &lido) {
                  // Odd workers ask for a second sample and even workers release. The decision is
                  // computed before the write, outside it.
                  const AlteracaoSorologia a = DecideAlteracao(k % 2 ? Decisao::SegundaAmostra : Decisao::Liberar, 1, false,
                                                               DesfechoSorologia::Liberado);
                  return janela(DM->Transacao4, QStringLiteral("Erro ao processar!"), [&] {
                      sorologia::GravaDecisao(DM->Transacao4, std::any_cast<sorologia::DoacaoLida>(lido), a,
                                              DM->DataSistema, DM->CodUsuarioLogado);
                  });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  const QVariantHash h = linha(b, QStringLiteral("select Op_Sorologia, SSorologia, SegundaAmostra, Status "
                                                                 "from Doacoes where Controle = :xChave"), args[0].toInt());
                  const QString s = h.value(QStringLiteral("SSOROLOGIA")).toString();
                  const bool segunda = h.value(QStringLiteral("SEGUNDAAMOSTRA")).toString() == QLatin1String("S");
                  const QString st = h.value(QStringLiteral("STATUS")).toString();
                  // With an odd winner, SSorologia and Status stay AG and SegundaAmostra is S.
                  // With an even winner, both are L and there is no second sample.
                  return mesmoOperador(h, QStringLiteral("OP_SOROLOGIA"), v, falha)
                      && exige(v % 2 ? (s == QLatin1String("AG") && segunda && st == QLatin1String("AG"))
                                     : (s == QLatin1String("L") && !segunda && st == QLatin1String("L")),
                               QStringLiteral("SSorologia %1, SegundaAmostra %2, Status %3 after worker %4 won")
                                   .arg(s).arg(segunda).arg(st).arg(v),
                               falha);
              },
              {kMsgOutraEstacao}});

    // ---- the serology conference of a bag
    t.append({QStringLiteral("conferencia"),
              [](const Base &b, int, int n) {
                  // SSorologia L with SOROLIB 0, and a bag number.
                  return mesmoAlvo(b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                                 {QStringLiteral("SSOROLOGIA"), QStringLiteral("L")},
                                                 {QStringLiteral("SOROLIB"), 0},
                                                 {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}}), n);
              },
              [](int, const QString &arg) -> std::any {
                  // A null SoroLib reads as 0.
                  db::Query q(DM->Transacao1, QStringLiteral("select NBolsa, SSorologia, coalesce(SoroLib, 0) from Doacoes "
                                                             "where Controle = :c"));
                  q.bind(QStringLiteral("c"), arg.toInt()).open();
                  return BolsaConferencia {arg.toInt(), q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()};
              },
              [](int, const QString &, const std::any &lido) {
                  // A one-bag list, handed to ConfereBolsas as the window's selection.
                  const QList<BolsaConferencia> bolsas {std::any_cast<BolsaConferencia>(lido)};
                  return janela(DM->Transacao1, QStringLiteral("Erro ao liberar Bolsas!"),
                                [&] { sorologia::ConfereBolsas(DM->Transacao1, bolsas, DM->DataSistema); });
              },
              [](const Base &b, const QStringList &args, int, QString *falha) {
                  // Only checks that SoroLib ended at 1. The winner is not examined, since every
                  // worker confers the same bag identically.
                  return exige(b.valor(QStringLiteral("select SoroLib from Doacoes where Controle = :c"),
                                       {{QStringLiteral("c"), args[0].toInt()}}).toInt() == 1,
                               QStringLiteral("not conferred"), falha);
              },
              {kMsgOutraEstacao}});

    // ---- the fractionation: every workstation splits into another number of components
    t.append({QStringLiteral("fracionamento"),
              [](const Base &b, int, int n) {
                  // Every other stage is L, SFracionamento is AG, and there is a bag number.
                  return mesmoAlvo(b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                                 {QStringLiteral("STIPAGEM"), QStringLiteral("L")},
                                                 {QStringLiteral("SSOROLOGIA"), QStringLiteral("L")},
                                                 {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("AG")},
                                                 {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}}), n);
              },
              [](int, const QString &arg) -> std::any {
                  // The pre-read on Transacao3 records SFracionamento and the donation date, so
                  // FracionaDoacao receives the state as read.
                  db::Query q(DM->Transacao3, QStringLiteral("select SFracionamento, DataDoacao from Doacoes where Controle = :c"));
                  q.bind(QStringLiteral("c"), arg.toInt()).open();
                  PedidoFracionamento p;
                  p.controle = arg.toInt();
                  p.sFracionamentoLido = q.value(0).toString();
                  p.base = q.value(1).toDate();
                  return p;
              },
              [](int k, const QString &, const std::any &lido) {
                  PedidoFracionamento p = std::any_cast<PedidoFracionamento>(lido);
                  p.operador = DM->CodUsuarioLogado;
                  p.dataSistema = DM->DataSistema;
                  p.horaServidor = DM->HoraServidor();
                  // Worker k stores the first k % 4 + 1 of products 2, 3, 4 and 6: worker 0 gets
                  // {2}, worker 2 gets {2, 3, 4}, and worker 5 gets {2, 3}.
                  p.produtos = QList<int> {2, 3, 4, 6}.mid(0, k % 4 + 1);
                  p.cacapa = 1;
                  p.situacao = QStringLiteral("Pendente");
                  // as the window: the components are stored pending, then "Salvar" commits
                  try {
                      // FracionaDoacao runs outside the guarded write.
                      FracionaDoacao(DM->Transacao3, p);
                  } catch (const db::DbError &e) {
                      // A db::DbError is rolled back with rollbackRetaining and becomes a loss.
                      // Its text comes from dbErrorMessage, with the window's save text as the
                      // fallback.
                      DM->Transacao3.rollbackRetaining();
                      return perdeu(dbErrorMessage(e, kMsgSalvarProcessamento));
                  }
                  // Only ConcluiDoacao runs inside the guarded write, on the same transaction and
                  // after the components were stored.
                  return janela(DM->Transacao3, kMsgSalvarProcessamento, [&] { ConcluiDoacao(DM->Transacao3, p.controle); });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  const int d = args[0].toInt();
                  const QVariantHash h = linha(b, QStringLiteral("select Op_Fracionamento, SFracionamento, Status from Doacoes "
                                                                 "where Controle = :xChave"), d);
                  // Counts every component of the donation. Components left by a loser would push
                  // the count past the winner's k % 4 + 1; winner 3 must leave exactly 4.
                  const int componentes = b.valor(QStringLiteral("select count(*) from Estoque where CodDoacao = :c"),
                                                  {{QStringLiteral("c"), d}}).toInt();
                  // Operator, then component count, then Status L. The first mismatch writes
                  // falha.
                  return mesmoOperador(h, QStringLiteral("OP_FRACIONAMENTO"), v, falha)
                      && exige(componentes == v % 4 + 1, QStringLiteral("%1 components stored, the winner made %2")
                                                             .arg(componentes).arg(v % 4 + 1), falha)
                      && exige(h.value(QStringLiteral("STATUS")).toString() == QLatin1String("L"),
                               QStringLiteral("every step done but Status %1").arg(h.value(QStringLiteral("STATUS")).toString()), falha);
              },
              {kMsgOutraEstacao}});

    // ---- release, routine 1 and routine 2
    const auto unidadeParaLiberar = [](const Base &b, int liberacao) {
        // A donation with every stage L and SOROLIB 1, plus one Pendente component with LIBERACAO
        // as requested and LIBERACAO2 0. liberacao1 starts it at 0, liberacao2 at 1.
        const int d = b.novaDoacao({{QStringLiteral("STATUS"), QStringLiteral("L")},
                                    {QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                    {QStringLiteral("STIPAGEM"), QStringLiteral("L")},
                                    {QStringLiteral("SFRACIONAMENTO"), QStringLiteral("L")},
                                    {QStringLiteral("SSOROLOGIA"), QStringLiteral("L")},
                                    {QStringLiteral("SOROLIB"), 1},
                                    {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}});
        return b.novoEstoque(d, {{QStringLiteral("LIBERACAO"), liberacao}, {QStringLiteral("LIBERACAO2"), 0}});
    };
    t.append({QStringLiteral("liberacao1"),
              [unidadeParaLiberar](const Base &b, int, int n) { return mesmoAlvo(unidadeParaLiberar(b, 0), n); },
              [](int, const QString &arg) -> std::any {
                  // Reads Situacao and both marks, with nulls as 0, into the MarcasLidas that
                  // MarcaLiberacao1 receives.
                  db::Query q(DM->Transacao1, QStringLiteral("select Situacao, coalesce(Liberacao, 0), coalesce(Liberacao2, 0) "
                                                             "from Estoque where CodEstoque = :c"));
                  q.bind(QStringLiteral("c"), arg.toInt()).open();
                  return MarcasLidas {q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt()};
              },
              [](int, const QString &arg, const std::any &lido) {
                  return janela(DM->Transacao1, kMsgSalvarProcessamento, [&] {
                      MarcaLiberacao1(DM->Transacao1, arg.toInt(), std::any_cast<MarcasLidas>(lido), DM->CodUsuarioLogado);
                  });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  // Only the operator of the first release is checked.
                  return mesmoOperador(linha(b, QStringLiteral("select Op_Liberacao from Estoque where CodEstoque = :xChave"),
                                             args[0].toInt()), QStringLiteral("OP_LIBERACAO"), v, falha);
              },
              {kMsgOutraEstacao}});
    t.append({QStringLiteral("liberacao2"),
              [unidadeParaLiberar](const Base &b, int, int n) { return mesmoAlvo(unidadeParaLiberar(b, 1), n); },
              [](int, const QString &) -> std::any { return {}; },
              [](int, const QString &arg, const std::any &) {
                  return janela(DM->Transacao1, kMsgSalvarProcessamento, [&] {
                      // No pre-read. MarcaLiberacao2 receives just the component, the operator and
                      // the date.
                      MarcaLiberacao2(DM->Transacao1, arg.toInt(), DM->CodUsuarioLogado, DM->DataSistema);
                  });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  const QVariantHash h = linha(b, QStringLiteral("select Op_Liberacao2, Situacao from Estoque where CodEstoque = :xChave"),
                                               args[0].toInt());
                  // Besides the operator, the second release must leave the component Liberada.
                  return mesmoOperador(h, QStringLiteral("OP_LIBERACAO2"), v, falha)
                      && exige(h.value(QStringLiteral("SITUACAO")).toString() == QLatin1String("Liberada"),
                               QStringLiteral("not Liberada"), falha);
              },
              {kMsgOutraEstacao}});

    // ---- issuing a bag: every workstation puts it on its own patient's record
    t.append({QStringLiteral("emissao"), preparaEmissao,
              [](int, const QString &) -> std::any { return {}; },
              [](int, const QString &arg, const std::any &) { return emite(arg); },
              [](const Base &b, const QStringList &args, int v, QString *falha) { return emitida(b, args, v, falha); },
              mensagensEmissao()});

    // ---- issuing a bag while its fractionation is undone: half the workstations issue it,
    // the other half undo the fractionation of its donation (which takes the bag away)
    t.append({QStringLiteral("emissao-x-desfaz"),
              [](const Base &b, int r, int n) {
                  // the first write comes sooner than the undo's: on every other round
                  // the issuing workstations click a few milliseconds later
                  QStringList a = preparaEmissao(b, r, n);
                  // Adds the delay in ms as field 3: 10 on odd rounds and 0 on even ones. For
                  // example, '15:701:90:10'.
                  for (QString &x : a)
                      x += QStringLiteral(":%1").arg(r % 2 ? 10 : 0);
                  return a;
              },
              [](int k, const QString &arg) -> std::any {
                  // Even workers issue and need nothing read. Odd workers read the donation's
                  // state from field 2 for DesfazPasso, and the result is dereferenced.
                  if (k % 2 == 0)
                      return {};
                  return *LeEstadoDoacao(DM->Transacao1, inteiro(arg, 2));
              },
              [](int k, const QString &arg, const std::any &lido) {
                  if (k % 2 == 0) {
                      // The sleep lasts field 3 milliseconds. The issue that follows goes through
                      // the same emite as the plain issuing claim.
                      QThread::msleep(ulong(inteiro(arg, 3)));
                      return emite(arg);
                  }
                  // Odd workers undo the fractionation of the donation in field 2, using the state
                  // read before.
                  return janela(DM->Transacao1, QStringLiteral("Erro !  Operação cancelada."), [&] {
                      DesfazPasso(DM->Transacao1, Desfazer::Fracionamento, inteiro(arg, 2), std::any_cast<EstadoDoacao>(lido));
                  });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  // An even winner is checked exactly as a plain issue. Every other case counts
                  // the donation's units, the bag's record lines and reads SFracionamento.
                  if (v >= 0 && v % 2 == 0)
                      return emitida(b, args, v, falha);
                  // The bag and the donation are the same in every argument, so args[0] suffices.
                  const int estoque = inteiro(args[0], 0), d = inteiro(args[0], 2);
                  const int unidades = b.valor(QStringLiteral("select count(*) from Estoque where CodDoacao = :c"),
                                               {{QStringLiteral("c"), d}}).toInt();
                  const int linhas = b.valor(QStringLiteral("select count(*) from Trans_Produto where CodEstoque = :c"),
                                             {{QStringLiteral("c"), estoque}}).toInt();
                  const QString s = b.valor(QStringLiteral("select SFracionamento from Doacoes where Controle = :c"),
                                            {{QStringLiteral("c"), d}}).toString();
                  if (v < 0) // nobody won: neither the issue nor the undo left anything
                      return exige(unidades > 0 && linhas == 0 && s != QLatin1String("AG"),
                                   QStringLiteral("no winner but %1 units, %2 record lines, SFracionamento %3")
                                       .arg(unidades).arg(linhas).arg(s),
                                   falha);
                  // An odd winner undid the fractionation: no units left, no record line, and
                  // SFracionamento back to AG.
                  return exige(unidades == 0 && linhas == 0 && s == QLatin1String("AG"),
                               QStringLiteral("fractionation undone but %1 units, %2 record lines, SFracionamento %3")
                                   .arg(unidades).arg(linhas).arg(s),
                               falha);
              },
              mensagensEmissao() + QStringList {kMsgProdutoNaoEncontrado, kMsgComponenteForaEstoque},
              // an issue whose new line meets the unit being deleted by an undo not yet committed
              {kMsgValorInexistente},
              true});

    // ---- undoing a step of a donation (administration of donations): typing, fractionation
    // (its components go with it) and serology
    struct Passo {
        // Claim name, which is also the text given to QString::fromLatin1.
        const char *nome;
        // The step passed to DesfazPasso.
        Desfazer passo;
        // The Doacoes column set to L before the round and read back after it.
        const char *coluna;
    };
    // Three claims from one template. p is captured by value because the stored lambdas outlive
    // the loop variable.
    for (const Passo &p : {Passo {"desfaz-tipagem", Desfazer::Tipagem, "STIPAGEM"},
                           Passo {"desfaz-fracionamento", Desfazer::Fracionamento, "SFRACIONAMENTO"},
                           Passo {"desfaz-sorologia", Desfazer::Sorologia, "SSOROLOGIA"}}) {
        t.append({QString::fromLatin1(p.nome),
                  [p](const Base &b, int, int n) {
                      // For the fractionation and serology undo, SFracionamento is L and two
                      // components exist, products 2 and 4. For the typing undo, SFracionamento
                      // stays AG and no component is made.
                      const bool fracionada = p.passo == Desfazer::Fracionamento;
                      // The column of the step being undone is set to L; a caller key replaces the
                      // default from novaDoacao.
                      const int d = b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                                  {QStringLiteral("SFRACIONAMENTO"), fracionada || p.passo == Desfazer::Sorologia
                                                                                         ? QStringLiteral("L") : QStringLiteral("AG")},
                                                  {QString::fromLatin1(p.coluna), QStringLiteral("L")},
                                                  {QStringLiteral("GRUPOSANGUINEO"), 1},
                                                  {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}});
                      if (fracionada || p.passo == Desfazer::Sorologia)
                          for (int produto : {2, 4})
                              b.novoEstoque(d, {{QStringLiteral("CODPRODUTO"), produto}});
                      return mesmoAlvo(d, n);
                  },
                  [](int, const QString &arg) -> std::any { return *LeEstadoDoacao(DM->Transacao1, arg.toInt()); },
                  [p](int, const QString &arg, const std::any &lido) {
                      // Every worker undoes the same step, using the state it read before the
                      // write.
                      return janela(DM->Transacao1, QStringLiteral("Erro !  Operação cancelada."), [&] {
                          DesfazPasso(DM->Transacao1, p.passo, arg.toInt(), std::any_cast<EstadoDoacao>(lido));
                      });
                  },
                  [p](const Base &b, const QStringList &args, int, QString *falha) {
                      const int d = args[0].toInt();
                      // The column name goes into the SQL text, so p.coluna must be a Doacoes
                      // column.
                      const QString s = b.valor(QStringLiteral("select %1 from Doacoes where Controle = :c").arg(QLatin1String(p.coluna)),
                                                {{QStringLiteral("c"), d}}).toString();
                      const int unidades = b.valor(QStringLiteral("select count(*) from Estoque where CodDoacao = :c"),
                                                   {{QStringLiteral("c"), d}}).toInt();
                      // Undoing serology keeps the two components, undoing fractionation removes
                      // them, and the typing undo had none. Each case also needs the step's column
                      // back at AG.
                      const int esperadas = p.passo == Desfazer::Sorologia ? 2 : 0;
                      return exige(s == QLatin1String("AG") && unidades == esperadas,
                                   QStringLiteral("%1 %2 with %3 units after the undo").arg(QLatin1String(p.coluna), s).arg(unidades),
                                   falha);
                  },
                  {kMsgOutraEstacao}});
    }

    // ---- marking a donor card issued
    t.append({QStringLiteral("carteira"),
              [](const Base &b, int, int n) {
                  // EmitidoCarteira N, with a bag number.
                  return mesmoAlvo(b.novaDoacao({{QStringLiteral("SCOLETA"), QStringLiteral("L")},
                                                 {QStringLiteral("EMITIDOCARTEIRA"), QStringLiteral("N")},
                                                 {QStringLiteral("NBOLSA"), b.novoId("NBOLSA")}}), n);
              },
              [](int, const QString &arg) -> std::any {
                  // An empty EmitidoCarteira reads as N, through nullif and then coalesce.
                  db::Query q(DM->Transacao1, QStringLiteral("select NBolsa, coalesce(nullif(EmitidoCarteira, ''), 'N') "
                                                             "from Doacoes where Controle = :c"));
                  q.bind(QStringLiteral("c"), arg.toInt()).open();
                  return CarteiraListada {arg.toInt(), q.value(0).toString(), q.value(1).toString()};
              },
              [](int, const QString &, const std::any &lido) {
                  // as the window: claimed, printed, committed once the user says the cards came out right
                  db::WriteGuard guarda(DM->Transacao1);
                  // Handed to ReservaCarteiras and then to textoErroReserva, so the error text can
                  // name the bag.
                  QString bolsa;
                  try {
                      ReservaCarteiras(DM->Transacao1, {std::any_cast<CarteiraListada>(lido)}, &bolsa);
                      // The commit is reached only when ReservaCarteiras returns. An exception
                      // skips it and becomes the loss.
                      guarda.commit();
                      return Tentativa {true, {}};
                  } catch (const std::exception &e) {
                      // The window's prefix plus textoErroReserva's detail. The expected text in
                      // the list below has the same prefix.
                      return perdeu(QStringLiteral("Erro durante processamento de Baixa!\rErro: ") + textoErroReserva(e, bolsa));
                  }
              },
              [](const Base &b, const QStringList &args, int, QString *falha) {
                  // Only the final mark S is checked; the winner is not examined.
                  return exige(b.valor(QStringLiteral("select EmitidoCarteira from Doacoes where Controle = :c"),
                                       {{QStringLiteral("c"), args[0].toInt()}}).toString() == QLatin1String("S"),
                               QStringLiteral("the card is not marked issued"), falha);
              },
              {QStringLiteral("Erro durante processamento de Baixa!\rErro: a carteira da bolsa * foi emitida ou está "
                              "sendo emitida em outra estação.")}});
    // ---- the stock transfer: every workstation sends the same bag to another agency
    t.append({QStringLiteral("transferencia"),
              [](const Base &b, int, int n) { return QStringList(n, bolsaLiberada(b)); },
              [](int k, const QString &arg) -> std::any {
                  // The worker's agency and the bag as the window reads them. Both window
                  // verifications must accept, or preparation throws.
                  const estoque::Agencia ag = agenciaDoTrabalhador(k);
                  const QVariantHash h = leBolsaDaJanela(arg);
                  const QString op = estoque::kTransferencia;
                  recusaPreparo(estoque::verificaFiltroTransferencia(ag, op).mensagem);
                  recusaPreparo(estoque::verificaBolsaTransferencia(
                                    ag, op,
                                    {h.value(QStringLiteral("ID_UND_TRANSF")).toInt(), h.value(QStringLiteral("CODMOTIVODOACAO")).toInt(),
                                     h.value(QStringLiteral("LIBERACAO2")).toInt(), h.value(QStringLiteral("SITUACAO")).toString(),
                                     h.value(QStringLiteral("SAIDA_ESTOQUE")).toDateTime()},
                                    DM->IdUnidadeTransfusional).mensagem);
                  // The situation, unit and equipment read here travel to RegistraTransferencia,
                  // which receives the state the window saw.
                  estoque::MovimentoTransferencia m;
                  m.codEstoque = h.value(QStringLiteral("CODESTOQUE")).toInt();
                  m.agencia = ag;
                  m.operacao = op;
                  m.situacaoLida = h.value(QStringLiteral("SITUACAO")).toString();
                  m.unidadeLida = h.value(QStringLiteral("ID_UND_TRANSF")).toInt();
                  m.equipamentoLido = h.value(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE"));
                  return m;
              },
              [](int, const QString &, const std::any &lido) {
                  estoque::MovimentoTransferencia m = std::any_cast<estoque::MovimentoTransferencia>(lido);
                  // The operator and date are filled in at write time, not in the pre-read.
                  m.operador = DM->CodUsuarioLogado;
                  m.data = DM->DataSistema;
                  return janelaEstoque([&] { estoque::RegistraTransferencia(DM->Transacao1, m); });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  const int cod = inteiro(args[0], 0);
                  // The winner's agency is recomputed with agenciaDoTrabalhador's rule, v % 4 + 2.
                  const int agencia = v % 4 + 2;
                  // A null ID_UND_TRANSF reads as 0, meaning the agency has no transfusion unit.
                  const int destino = b.valor(QStringLiteral("select coalesce(ID_UND_TRANSF, 0) from AGENCIAS where CODAGENCIA = :a"),
                                              {{QStringLiteral("a"), agencia}}).toInt();
                  const QVariantHash h = linha(b, QStringLiteral("select ID_UND_TRANSF, SITUACAO from ESTOQUE where CODESTOQUE = :xChave"), cod);
                  const int movimentos = b.valor(QStringLiteral("select count(*) from TRANSFERENCIAS where CODESTOQUE = :c"),
                                                 {{QStringLiteral("c"), cod}}).toInt();
                  const QVariantHash t = linha(b, QStringLiteral("select CODAGENCIA, OP_TRANSFERENCIA, ID_UND_TRANSF_DESTINO "
                                                                 "from TRANSFERENCIAS where CODESTOQUE = :xChave"), cod);
                  const int unidade = h.value(QStringLiteral("ID_UND_TRANSF")).toInt();
                  const QString situacao = h.value(QStringLiteral("SITUACAO")).toString();
                  // Exactly one transfer row, by the winner, to the winner's agency. If that
                  // agency has a transfusion unit, the bag moves there still Liberada; otherwise
                  // it stays at unit 1 as Transferido. For example, winner 3 chose agency 5, and
                  // with a destination of 0 the bag must read unit 1, Transferido.
                  return exige(movimentos == 1, QStringLiteral("%1 transfer rows for the bag").arg(movimentos), falha)
                      && mesmoOperador(t, QStringLiteral("OP_TRANSFERENCIA"), v, falha)
                      && exige(t.value(QStringLiteral("CODAGENCIA")).toInt() == agencia,
                               QStringLiteral("transfer row to agency %1, the winner chose %2")
                                   .arg(t.value(QStringLiteral("CODAGENCIA")).toInt()).arg(agencia), falha)
                      && exige(destino > 0 ? unidade == destino && situacao == QLatin1String("Liberada")
                                           : unidade == 1 && situacao == QLatin1String("Transferido"),
                               QStringLiteral("the bag is at unit %1, %2 after the winner sent it to agency %3")
                                   .arg(unidade).arg(situacao).arg(agencia), falha);
              },
              {kMsgOutraEstacao}});

    // ---- the stock discard: every workstation discards the same bag with another reason
    t.append({QStringLiteral("descarte"),
              [](const Base &b, int, int n) { return QStringList(n, bolsaLiberada(b)); },
              [](int, const QString &arg) -> std::any {
                  // decideDescarte must accept the bag's situation and exit time, or preparation
                  // throws.
                  const QVariantHash h = leBolsaDaJanela(arg);
                  recusaPreparo(estoque::decideDescarte(h.value(QStringLiteral("SITUACAO")).toString(),
                                                        h.value(QStringLiteral("SAIDA_ESTOQUE")).toDateTime()).mensagem);
                  return estoque::EstadoLido {h.value(QStringLiteral("SITUACAO")).toString(),
                                              h.value(QStringLiteral("ID_UND_TRANSF")).toInt()};
              },
              [](int k, const QString &arg, const std::any &lido) {
                  const estoque::EstadoLido estado = std::any_cast<estoque::EstadoLido>(lido);
                  // The reason is 100 + k, so it names the worker: worker 3 discards with reason
                  // 103.
                  const int cod = inteiro(arg, 0), motivo = 100 + k, op = DM->CodUsuarioLogado;
                  const QDate dia = DM->DataSistema;
                  return janela(DM->Transacao1, QStringLiteral("Atenção! Erro ao descartar Bolsa."),
                                [&] { estoque::DescartaBolsa(DM->Transacao1, cod, estado, motivo, op, dia); });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  const QVariantHash h = linha(b, QStringLiteral("select SITUACAO, MOTIVODESCARTE, OP_DESCARTE from ESTOQUE "
                                                                 "where CODESTOQUE = :xChave"), inteiro(args[0], 0));
                  // The winner's operator, Descartado, and the winner's reason.
                  return mesmoOperador(h, QStringLiteral("OP_DESCARTE"), v, falha)
                      && exige(h.value(QStringLiteral("SITUACAO")).toString() == QLatin1String("Descartado")
                                   && h.value(QStringLiteral("MOTIVODESCARTE")).toInt() == 100 + v,
                               QStringLiteral("%1 with reason %2, the winner gave %3")
                                   .arg(h.value(QStringLiteral("SITUACAO")).toString())
                                   .arg(h.value(QStringLiteral("MOTIVODESCARTE")).toInt()).arg(100 + v), falha);
              },
              {kMsgOutraEstacao}});

    // ---- the storage entry: every workstation puts the same bag into another equipment; on
    // every other round the bag had been stored and taken out before
    t.append({QStringLiteral("armazenamento"),
              [](const Base &b, int r, int n) {
                  // four equipments of this unit for released bags, one per workstation
                  const auto conta = [&b] {
                      // Counts the equipments of unit 1 for bag type L.
                      return b.valor(QStringLiteral("select count(*) from EQUIPAMENTO_ESTOQUE where ID_UND_TRANSF = 1 "
                                                    "and BOLSA_TIPO = 'L'")).toInt();
                  };
                  // Tops up to n, so later rounds reuse what earlier ones made. With 2 existing
                  // and n = 4, it inserts 'Câmara da corrida 2' and 'Câmara da corrida 3'.
                  for (int i = conta(); i < n; ++i)
                      b.exec(QStringLiteral("insert into EQUIPAMENTO_ESTOQUE (EQUIPAMENTO, ID_UND_TRANSF, BOLSA_TIPO) "
                                            "values (:e, 1, 'L')"), {{QStringLiteral("e"), QStringLiteral("Câmara da corrida %1").arg(i)}});
                  QList<int> equipamentos;
                  db::Query q(*b.tr, QStringLiteral("select ID_EQUIPAMENTO from EQUIPAMENTO_ESTOQUE where ID_UND_TRANSF = 1 "
                                                    "and BOLSA_TIPO = 'L' order by ID_EQUIPAMENTO"));
                  // The first n by id, one per worker. Fewer than n would leave equipamentos[k]
                  // out of range below.
                  for (q.open(); !q.eof() && equipamentos.size() < n; q.next())
                      equipamentos << q.value(0).toInt();
                  // Two hours ago, so an entry left from preparation is far older than the 600 s
                  // the check allows.
                  const QDateTime antes = QDateTime::currentDateTime().addSecs(-7200);
                  // Odd rounds get a bag that entered two hours ago, left ten minutes later, and
                  // has no equipment. Even rounds get a bag with no exit time.
                  const QString bolsa = r % 2 ? bolsaLiberada(b, {{QStringLiteral("ENTRADA_ESTOQUE"), antes},
                                                                  {QStringLiteral("SAIDA_ESTOQUE"), antes.addSecs(600)},
                                                                  {QStringLiteral("ID_EQUIPAMENTO_ESTOQUE"), QVariant()}})
                                              : bolsaLiberada(b, {{QStringLiteral("SAIDA_ESTOQUE"), QVariant()}});
                  QStringList a;
                  for (int k = 0; k < n; ++k)
                      a << QStringLiteral("%1:%2").arg(bolsa).arg(equipamentos[k]);
                  return a;
              },
              [](int, const QString &arg) -> std::any {
                  const QVariantHash h = leBolsaDaJanela(arg);
                  estoque::ArmazenamentoLido lido;
                  lido.idUnidade = h.value(QStringLiteral("ID_UND_TRANSF")).toInt();
                  lido.situacao = h.value(QStringLiteral("SITUACAO")).toString();
                  lido.equipamento = h.value(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE"));
                  lido.entrada = h.value(QStringLiteral("ENTRADA_ESTOQUE")).toDateTime();
                  lido.saida = h.value(QStringLiteral("SAIDA_ESTOQUE")).toDateTime();
                  // decideManutencao must accept an entry into this worker's equipment from field
                  // 2, for bag type L, or preparation throws.
                  recusaPreparo(estoque::decideManutencao(estoque::Operacao::Entrada,
                                                          {lido.idUnidade, lido.situacao, lido.entrada, lido.saida},
                                                          {inteiro(arg, 2), QStringLiteral("L")}, DM->IdUnidadeTransfusional)
                                    .mensagem);
                  return lido;
              },
              [](int, const QString &arg, const std::any &lido) {
                  return janelaEstoque([&] {
                      // The read snapshot and the target equipment go to MovimentaArmazenamento
                      // with the server's time.
                      estoque::MovimentaArmazenamento(DM->Transacao1, estoque::Operacao::Entrada, inteiro(arg, 0),
                                                      std::any_cast<estoque::ArmazenamentoLido>(lido), inteiro(arg, 2),
                                                      DM->DataHoraServidor());
                  });
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  const QVariantHash h = linha(b, QStringLiteral("select ID_EQUIPAMENTO_ESTOQUE, ENTRADA_ESTOQUE, SAIDA_ESTOQUE "
                                                                 "from ESTOQUE where CODESTOQUE = :xChave"), inteiro(args[0], 0));
                  const QDateTime entrada = h.value(QStringLiteral("ENTRADA_ESTOQUE")).toDateTime();
                  // The bag must sit in the winner's equipment from args[v], with an entry under
                  // 600 s old and no exit. On odd rounds this rejects the two-hour-old entry
                  // unless the write replaced it.
                  return exige(h.value(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE")).toInt() == inteiro(args[v], 2),
                               QStringLiteral("stored in equipment %1, the winner chose %2")
                                   .arg(h.value(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE")).toInt()).arg(inteiro(args[v], 2)), falha)
                      && exige(entrada.isValid() && entrada.secsTo(QDateTime::currentDateTime()) < 600
                                   && h.value(QStringLiteral("SAIDA_ESTOQUE")).isNull(),
                               QStringLiteral("entry %1 / exit %2 after the entry")
                                   .arg(entrada.toString(Qt::ISODate), h.value(QStringLiteral("SAIDA_ESTOQUE")).toString()), falha);
              },
              {kMsgOutraEstacao}});

    // ---- the paediatric split of a released bag: every workstation takes another volume
    t.append({QStringLiteral("fracionamento-esp"),
              [](const Base &b, int, int n) {
                  // System F and weight 320. Only field 0, the unit, is kept as the shared
                  // argument.
                  return mesmoAlvo(inteiro(bolsaLiberada(b, {{QStringLiteral("SISTEMA"), QStringLiteral("F")},
                                                             {QStringLiteral("PESO"), 320}})), n);
              },
              [](int, const QString &arg) -> std::any {
                  FonteEsp f;
                  // A source that cannot be read is a setup fault. recusaFonteEsp must then accept
                  // it for the paediatric option.
                  if (!LeFonteEsp(DM->Transacao1, arg.toInt(), f))
                      throw std::runtime_error("source not found");
                  recusaPreparo(recusaFonteEsp(OpcaoEsp::Pediatrico, f, DM->DataHoraServidor()));
                  return f;
              },
              [](int k, const QString &, const std::any &lido) {
                  const FonteEsp f = std::any_cast<FonteEsp>(lido);
                  EntradaEsp e;
                  e.sistemaFechado = true;
                  // Worker k takes 40 + 10k ml: worker 0 takes 40 ml and worker 3 takes 70 ml.
                  e.volumePediatrico = 40 + 10 * k;
                  // The plan is made before the write. A plan the window would refuse is a loss
                  // with its message and nothing written.
                  const PlanoEsp plano = planejaFracEsp(OpcaoEsp::Pediatrico, f, e, DM->DataHoraServidor());
                  if (!plano.ok)
                      return perdeu(plano.mensagem);
                  // The write shows kMsgFracNaoRealizado with the detail if GravaFracionamentoEsp
                  // fails.
                  return janela(DM->Transacao1, kMsgFracNaoRealizado, [&] {
                      GravaFracionamentoEsp(DM->Transacao1, f, plano, DM->CodUsuarioLogado, DM->DataSistema);
                  }, WriteKind::Save, true);
              },
              [](const Base &b, const QStringList &args, int v, QString *falha) {
                  const int fonte = args[0].toInt();
                  const int doacao = b.valor(QStringLiteral("select CODDOACAO from ESTOQUE where CODESTOQUE = :c"),
                                             {{QStringLiteral("c"), fonte}}).toInt();
                  const int volume = b.valor(QStringLiteral("select VOLUME from ESTOQUE where CODESTOQUE = :c"),
                                             {{QStringLiteral("c"), fonte}}).toInt();
                  // New units are every other component of the same donation.
                  const int novas = b.valor(QStringLiteral("select count(*) from ESTOQUE where CODDOACAO = :d and CODESTOQUE <> :c"),
                                            {{QStringLiteral("d"), doacao}, {QStringLiteral("c"), fonte}}).toInt();
                  const QVariantHash h = linha(b, QStringLiteral("select OP_FRACESP, VOLUME, SEQFRACIONA, SITUACAO from ESTOQUE "
                                                                 "where CODDOACAO = :xChave and OP_FRACESP is not null"), doacao);
                  const int tirado = 40 + 10 * v;
                  // Exactly one new unit, with the winner's operator, volume 40 + 10v, SEQFRACIONA
                  // 2 and Liberada, and the source reduced from 300 ml by the same amount. Winner
                  // 2 leaves 240 ml and a 60 ml split.
                  return exige(novas == 1, QStringLiteral("%1 splits of the bag").arg(novas), falha)
                      && mesmoOperador(h, QStringLiteral("OP_FRACESP"), v, falha)
                      && exige(h.value(QStringLiteral("VOLUME")).toInt() == tirado && volume == 300 - tirado
                                   && h.value(QStringLiteral("SEQFRACIONA")).toInt() == 2
                                   && h.value(QStringLiteral("SITUACAO")).toString() == QLatin1String("Liberada"),
                               QStringLiteral("split of %1 ml (seq %2), %3 ml left, the winner took %4 ml")
                                   .arg(h.value(QStringLiteral("VOLUME")).toInt()).arg(h.value(QStringLiteral("SEQFRACIONA")).toInt())
                                   .arg(volume).arg(tirado), falha);
              },
              {kMsgOutraEstacao}});

    // ---- the same stored-and-taken-out bag in the stock windows of four workstations at once:
    // one discards it, one sends it to another transfusion unit, one stores it again, one sends
    // it to an outside agency. Whichever commits first, the others find it moved.
    const auto linhaDe = [&t](const char *nome) {
        // Returns a copy of an entry already in t, so it must run after that entry is appended. An
        // unknown name throws std::logic_error.
        for (const Reivindicacao &r : std::as_const(t))
            if (r.nome == QLatin1String(nome))
                return r;
        throw std::logic_error(nome);
    };
    // Copies, not references, because t grows when the new entry is appended and references into
    // it could then dangle.
    const Reivindicacao descarte = linhaDe("descarte"), transferencia = linhaDe("transferencia"),
                        entrada = linhaDe("armazenamento");
    // worker 0 discards, 2 stores, 1 and 3 transfer (to agencies 3 and 5, see agenciaDoTrabalhador)
    const auto deQuem = [descarte, transferencia, entrada](int k) {
        // Indices past 3 wrap: worker 5 acts as worker 1 and transfers.
        return k % 4 == 0 ? descarte : k % 4 == 2 ? entrada : transferencia;
    };
    // Preparation reuses armazenamento's with round 1, so the bag is the stored-and-taken-out one
    // whatever the round.
    t.append({QStringLiteral("estoque-cruzado"),
              [entrada](const Base &b, int, int n) { return entrada.prepara(b, 1, n); },
              [deQuem](int k, const QString &arg) { return deQuem(k).le(k, arg); },
              [deQuem](int k, const QString &arg, const std::any &lido) { return deQuem(k).grava(k, arg, lido); },
              [deQuem](const Base &b, const QStringList &args, int v, QString *falha) {
                  // The winner's own check runs first. Then the bag must carry no trace of the
                  // other windows.
                  if (!deQuem(v).confere(b, args, v, falha))
                      return false;
                  // and nothing of the other windows
                  const int cod = inteiro(args[0], 0);
                  const QVariantHash h = linha(b, QStringLiteral("select SITUACAO, ID_UND_TRANSF, ID_EQUIPAMENTO_ESTOQUE, "
                                                                 "OP_DESCARTE from ESTOQUE where CODESTOQUE = :xChave"), cod);
                  const int movimentos = b.valor(QStringLiteral("select count(*) from TRANSFERENCIAS where CODESTOQUE = :c"),
                                                 {{QStringLiteral("c"), cod}}).toInt();
                  // transferiu is v odd, matching deQuem for indices 1 and 3.
                  const bool descartou = v % 4 == 0, guardou = v % 4 == 2, transferiu = v % 2 == 1;
                  // Transfer rows may exist only for a transferring winner, OP_DESCARTE only for a
                  // discarding one, and equipment only for a storing one. A winner that did not
                  // transfer leaves the bag at unit 1, Descartado or Liberada.
                  return exige(movimentos == (transferiu ? 1 : 0), QStringLiteral("%1 transfer rows, worker %2 won").arg(movimentos).arg(v), falha)
                      && exige(h.value(QStringLiteral("OP_DESCARTE")).isNull() != descartou,
                               QStringLiteral("discarded by %1, worker %2 won").arg(h.value(QStringLiteral("OP_DESCARTE")).toString()).arg(v), falha)
                      && exige(h.value(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE")).isNull() != guardou,
                               QStringLiteral("in equipment %1, worker %2 won").arg(h.value(QStringLiteral("ID_EQUIPAMENTO_ESTOQUE")).toString()).arg(v), falha)
                      && exige(transferiu || (h.value(QStringLiteral("ID_UND_TRANSF")).toInt() == 1
                                              && h.value(QStringLiteral("SITUACAO")).toString()
                                                     == (descartou ? QLatin1String("Descartado") : QLatin1String("Liberada"))),
                               QStringLiteral("%1 at unit %2, worker %3 won").arg(h.value(QStringLiteral("SITUACAO")).toString())
                                   .arg(h.value(QStringLiteral("ID_UND_TRANSF")).toInt()).arg(v), falha);
              },
              {kMsgOutraEstacao}});
    return t;
}

} // namespace

const QList<Reivindicacao> &reivindicacoes()
{
    // A function-local static, so monta runs once, even if several threads call this first at the
    // same moment, as C++ guarantees. Later calls return the same list.
    static const QList<Reivindicacao> t = monta();
    return t;
}

// Routes the program's messages to the recording sink. It must be installed before the writes for
// ultimaMensagem to see their texts.
void instalaMensagens() { setMessageService(&gravador()); }
// The text of the latest message from any caller, or empty since the last limpaMensagens.
QString ultimaMensagem() { return gravador().ultima; }
void limpaMensagens() { gravador().ultima.clear(); }

} // namespace corrida
