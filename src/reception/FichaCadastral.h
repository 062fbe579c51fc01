#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// The donor's registration card ("FichaCadastral.rtm"): one card per donation found,
// with the patient a directed donation is meant for and the donor's earlier donations.
// Printed by reception ("F8 - Imprimir", after a donation) and by screening.
class FichaCadastral {
public:
    struct Filtro {
        int codDoador = 0;          // 0: any donor
        int codDoacao = 0;          // 0: any donation
        bool aguardandoTriagem = false; // only donations still awaiting screening
        // The donor's donations still awaiting screening (reception).
        static Filtro aguardandoTriagemDoDoador(int codDoador);
        // One donation (screening).
        static Filtro daDoacao(int codDoacao);
    };
    enum class Destino { Impressora, Tela };
    enum class Resultado { Impresso, SemDoacoes, NaoImpresso };

    void setParentWidget(QWidget *parent) { m_parent = parent; }

    // SemDoacoes: nothing matched the filter (the caller says so in its own words).
    Resultado imprime(const Filtro &filtro, Destino destino);

    // PDF files written when printing goes to the installation's print folder.
    QStringList arquivos() const { return m_arquivos; }

private:
    QWidget *m_parent = nullptr;
    QStringList m_arquivos;
};
