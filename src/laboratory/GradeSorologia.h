#pragma once
#include "db/DatasetModel.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>

// Grids of the laboratory windows.

// A donation list: the dataset's columns plus the donor's initials (column INICIAISDOADOR,
// computed from NOME), some of them centred.
class ModeloDoacoes : public db::DatasetModel {
    Q_OBJECT
public:
    ModeloDoacoes(db::Dataset *ds, const QList<Column> &colunas, const QSet<int> &centradas = {},
                  QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int m_iniciais = -1;
    QSet<int> m_centradas;
};

// Reads a typed number: decimal comma or point, at most 'decimais' decimals; empty gives
// a null value. False when the text is no such number.
bool textoParaValor(const QString &texto, int decimais, QVariant *valor);

// Lines of a dataset edited in a grid: typing into a cell puts its row in edit and writes
// the field; computed columns follow the values as they are typed.
class ModeloLinhas : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        QString campo;   // dataset field; empty for a computed column
        QString titulo;
        bool editavel = false;
        int decimais = -1; // numbers shown with this many decimals
        std::function<QString(int linha)> calculo;
    };
    ModeloLinhas(db::Dataset &ds, const QList<Coluna> &colunas, QObject *parent = nullptr);

    db::Dataset &dataset() const { return *m_ds; }
    const Coluna &coluna(int c) const { return m_colunas.at(c); }
    void setEditavel(bool editavel);
    bool editavel() const { return m_editavel; }
    // A field of a row as it stands, the pending edit of the row in edit included.
    QVariant valor(int linha, const QString &campo) const;

    // Run before a row other than the one in edit is written: posts that one (false keeps it).
    std::function<bool()> antesDeMudarDeLinha;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void linhaMudou(int linha);
    db::Dataset *m_ds;
    QList<Coluna> m_colunas;
    bool m_editavel = true;
};

// A key typed on an editable cell of a focused grid opens the cell's editor with that key
// as its first character, over the old value. False when the key is not for a cell.
class QAbstractItemView;
class QKeyEvent;
bool digitaNaCelula(QAbstractItemView *grade, QKeyEvent *tecla);

// The editor of a number cell: only digits, one decimal mark, the decimals allowed (and a
// minus sign when negativos). What is typed reaches the row at once. Enter and Tab close
// the editor and call aoConfirmar (the window moves on); Escape closes it and calls
// aoDesistir (the row's edit is dropped).
class EditorValor : public QStyledItemDelegate {
    Q_OBJECT
public:
    EditorValor(int decimais, bool negativos, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    std::function<void(int tecla)> aoConfirmar;
    std::function<void()> aoDesistir;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    int m_decimais;
    bool m_negativos;
};
