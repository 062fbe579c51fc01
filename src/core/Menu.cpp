/*
 * Holds the main menu as one static table and derives from it the permission check list and the
 * permission string stored for a user. Each command's numeric tag links the two: linhasPermissao
 * writes it into the first two characters of each line, and montaListaPermissao reads those
 * characters back from the checked lines.
 */
#include "Menu.h"
#include "Funcoes.h"

namespace {
// Builds a command from UTF-8 literals; option is empty unless given.
MenuCommand cmd(const char *title, int tag, const char *window, OpenMode mode, const char *option = "")
{
    return {QString::fromUtf8(title), tag, QString::fromUtf8(window), mode, QString::fromUtf8(option)};
}
// Separators have the title "-" and tag 0. linhasPermissao skips them by title and the main window
// by mode.
MenuCommand sep() { return {QStringLiteral("-"), 0, QString(), OpenMode::Separator, QString()}; }
// One-letter aliases keep the table rows short.
constexpr OpenMode S = OpenMode::Show;
constexpr OpenMode M = OpenMode::Modal;
constexpr OpenMode N = OpenMode::Nothing;
} // namespace

const QList<MenuGroup> &menuPrincipal()
{
    // Built once on first call and never changed, so the addresses of its commands stay valid for
    // the program's life. The main window stores such addresses in its actions.
    static const QList<MenuGroup> menu = {
        {QStringLiteral("&1. Cadastros"),
         {cmd("Exame", 1, "TfrmExames", S), cmd("Hospital", 2, "TfrmHospital", S), cmd("Médico", 3, "TfrmMedicos", S),
          cmd("Tabela de Rejeição", 4, "TfrmTabRejeicao", S), cmd("Tabela de CUT-OFF", 30, "TfrmTabCutOff", M), sep(),
          cmd("Campanha", 5, "TfrmCampanha", S), cmd("Convênio", 6, "TfrmConvenio", S),
          cmd("Tipo Convênio", 54, "TfrmTipoConvenio", M), sep(), cmd("Cor da Pele", 7, "TfrmCordaPele", S),
          cmd("Estado Civil", 8, "TfrmEstadocivil", S), cmd("Municipio ", 9, "TfrmMunicipio", S),
          cmd("Nacionalidade", 10, "TfrmNacionalidade", S), cmd("Profissão", 11, "TfrmProfissao", S), sep(),
          cmd("Usuário", 12, "TfrmUsuarios", M)}},
        {QStringLiteral("&2. Atendimento"),
         {cmd("Recepção Paciente/Doador", 14, "TfrmPaciente", S),
          cmd("Consulta Doadores por Imunohematologia", 50, "TfrmConsultaTipagem", S), sep(),
          cmd("Atendimento Ambulatorial", 29, "TfrmAtendeAmbulatorio", M), sep(),
          cmd("Lancamento Transfusional", 42, "TfrmTransfusoes", M)}},
        {QStringLiteral("&3. Acompanhamento"),
         {cmd("Triagem Hematologica", 55, "TfrmTriagemHema", M), cmd("Triagem", 15, "TfrmTriagem", S),
          cmd("Voto de Auto-Exclusão", 51, "TfrmAutoExclusao", M), cmd("Coleta de Sangue", 16, "TfrmColeta", S), sep(),
          cmd("Recepção de Amostras Imuno.", 44, "TfrmRecepcaoAmostras", M, "1"),
          cmd("Imunohematologia", 17, "TfrmTipagem", S), sep(),
          cmd("Recepção de Amostras Frac.", 45, "TfrmRecepcaoAmostras", M, "2"),
          cmd("Fracionamento - Rotina 1", 18, "TfrmFracionamento", S),
          cmd("Fracionamento - Rotina 2", 28, "TfrmFracionamento2", S),
          cmd("Fracionamento - Especial", 34, "TfrmFracionamentoEsp", M), sep(),
          cmd("Recepção de Amostras Sorol.", 46, "TfrmRecepcaoAmostras", M, "3"),
          cmd("Sorologia", 19, "TfrmSorologia", S), cmd("Conferência de Sorologia", 33, "TfrmLibSorologia", M), sep(),
          cmd("Liberação (Etiqueta)", 0, "TfrmLiberacao", S), cmd("Liberação - Rotina 2", 0, "TfrmLiberacao2", S)}},
        {QStringLiteral("&4. Relatórios"),
         {cmd("Doações por Período", 21, "TfrmRelatorios", M, "panDoacoes"),
          cmd("Doações por Paciente", 22, "TfrmRelatorios", M, "PanDoacoesPaciente"),
          cmd("Doações por Campanha", 24, "TfrmRelatorios", M, "panDCampanha"),
          cmd("Rejeições por Período", 23, "TfrmRelatorios", M, "panRejeicoes"), sep(),
          cmd("Bolsas Coletadas", 39, "TfrmRelatorios", M, "panBolsasColetadas"),
          cmd("Rel. de Intercorrências", 58, "TfrmRelatorios", M, "panIntercorrencias"),
          cmd("Bolsas Fracionadas", 38, "TfrmRelatorios", M, "panBolsasFrac"),
          cmd("Liberação de Bolsas", 31, "TfrmRelatorios", M, "panLiberacoes"), sep(),
          cmd("Bolsas Descartadas", 36, "TfrmRelatorios", M, "panBolsasRejeitadas"),
          cmd("Bolsas Autoclavadas", 48, "TfrmRelatorios", M, "panRelAutoclave"), sep(),
          cmd("Bolsas Sorologia Positiva", 37, "TfrmRelatorios", M, "panSorolPositiva"),
          cmd("Bolsas Sorol. Liberada", 0, "TfrmRelatorios", M, "panSorolLib"), sep(),
          cmd("Mapa Imunohematologia", 32, "TfrmRelatorios", M, "panMapaImuno"),
          cmd("Mapa Sorológico", 0, "TfrmRelatorios", M, "panMapaSorologico"),
          cmd("Emissão de Carteiras", 25, "TfrmCarteiras", S), sep(),
          cmd("Etiquetas de Sangria", 0, "TfrmEtiqueta_Sangria", M), sep(),
          cmd("Transf./Devoluções Estoque", 41, "TfrmRelatorios", M, "panTransferencia"),
          cmd("Rel. Solicitações/Transfusões", 43, "TfrmRelatorios", M, "panRelTransfusoes"), sep(),
          cmd("Relatório Financeiro", 56, "TfrmRel_Financeiro", M)}},
        {QStringLiteral("&5. Estoque"),
         {cmd("Equipamentos Estoque", 52, "", N), cmd("Manutenção Estoque", 53, "TfrmManutencao_Estoque", M), sep(),
          cmd("Ficha de Estoque", 20, "TfrmEstoque", M), cmd("Transferência de Estoque", 40, "TfrmTransferencia", M),
          sep(), cmd("Descarte de Bolsa", 35, "TfrmDescarte", M), cmd("Autoclavação", 47, "TfrmAutoclave", M)}},
        {QStringLiteral("&6. Utilitários"),
         {cmd("Manutenção Doações", 13, "TfrmADMDoacoes", M), cmd("Trilha de Auditoria", 59, "TfrmAuditoria", M), sep(),
          cmd("Atualização do Sistema", 26, "", N), cmd("Copia de Segurança", 27, "TfrmCopiaSeguranca", M),
          cmd("Sobre o Sistema", 0, "TfrmSobre", M), sep(),
          cmd("Mudar de Usuário", 0, "TfrmAcesso", OpenMode::Login), cmd("Sair do Sistema", 0, "", OpenMode::Quit)}},
    };
    return menu;
}

QString semAcelerador(const QString &title)
{
    // Only a leading '&' is dropped: "&1. Cadastros" becomes "1. Cadastros", while an '&'
    // elsewhere stays.
    return title.startsWith(QLatin1Char('&')) ? title.mid(1) : title;
}

QList<LinhaPermissao> linhasPermissao()
{
    QList<LinhaPermissao> out;
    auto linha = [](int tag, const QString &title) {
        // The tag fills the line's first two characters, which montaListaPermissao reads back; the
        // title follows without its accelerator.
        return CompletaValor(QStringLiteral(" "), 2, QString::number(tag), QStringLiteral("N"), QStringLiteral("E"))
            + QStringLiteral(" - ") + semAcelerador(title);
    };
    for (const MenuGroup &g : menuPrincipal()) {
        // Several commands also carry tag 0, so the tag alone does not tell a header from a
        // command; cabecalho does.
        out.append({linha(0, g.title), 0, true});
        for (const MenuCommand &c : g.commands) {
            // Skipped by title rather than mode, so any command whose title began with '-' would
            // be left out too.
            if (c.title.startsWith(QLatin1Char('-')))
                continue;
            out.append({linha(c.tag, c.title), c.tag, false});
        }
    }
    return out;
}

QString montaListaPermissao(const QStringList &linhasMarcadas)
{
    QString lista;
    // Each tag gets " |" after it. Lines " 1 - Exame" and "14 - ..." give "1 |14 |"; chopping the
    // bar and trimming then leaves "1 |14".
    for (const QString &l : linhasMarcadas)
        lista += l.left(2).trimmed() + QStringLiteral(" |");
    // With no checked lines the list stays empty and nothing is chopped.
    if (lista.endsWith(QLatin1Char('|')))
        lista.chop(1);
    return lista.trimmed();
}
