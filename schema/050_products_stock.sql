-- Stock units of blood components and their movements between units.

-- One row per unit of a component made from a donation, carrying its whole
-- stock life. SITUACAO moves through the texts of CK_ESTOQUE_SITUACAO.
CREATE TABLE ESTOQUE (
  CODESTOQUE             INTEGER NOT NULL,     -- product number printed on labels
  CODDOACAO              INTEGER NOT NULL,
  CODPRODUTO             INTEGER NOT NULL,
  SITUACAO               VARCHAR(15),
  SEQFRACIONA            INTEGER,              -- 1 from routine 1, above 1 for aliquots
  DATALANC               DATE,
  HORA_LANC              TIME,
  VALIDADE               TIMESTAMP,            -- expiry date and time
  PESO                   DOUBLE PRECISION,     -- grams
  VOLUME                 DOUBLE PRECISION,     -- millilitres
  CACAPA                 INTEGER,
  EXTRATOR               VARCHAR(10),
  AVALIACAO_VISUAL       VARCHAR(500),
  SISTEMA                VARCHAR(1),           -- 'A' open system, 'F' closed system
  LIBERACAO              INTEGER DEFAULT 0,
  OP_LIBERACAO           INTEGER,
  LIBERACAO2             INTEGER DEFAULT 0,
  OP_LIBERACAO2          INTEGER,
  DATALIB                DATE,
  DTBAIXA                DATE,
  MOTIVODESCARTE         INTEGER,
  OP_DESCARTE            INTEGER,
  AUTOCLAVE              TIMESTAMP,
  OP_AUTOCLAVE           INTEGER,
  OP_FRACESP             INTEGER,
  CODTRANSFUSAO          INTEGER,
  ID_UND_TRANSF          INTEGER,              -- unit holding it; filled on insert (trigger)
  ID_EQUIPAMENTO_ESTOQUE INTEGER,
  ENTRADA_ESTOQUE        TIMESTAMP,
  SAIDA_ESTOQUE          TIMESTAMP,
  CODAGENCIA             INTEGER,
  CONSTRAINT PK_ESTOQUE PRIMARY KEY (CODESTOQUE),
  CONSTRAINT CK_ESTOQUE_SITUACAO CHECK (SITUACAO IN ('Pendente', 'Liberada', 'Disponivel',
    'Fracionada', 'Descartado', 'Transferido', 'Reservado', 'RInterna', 'RExterna', 'Utilizado'))
);

-- One row per movement of a stock unit.
CREATE TABLE TRANSFERENCIAS (
  CODTRANSF             INTEGER NOT NULL,
  DATA                  DATE,
  CODAGENCIA            INTEGER,
  CODESTOQUE            INTEGER,
  OP_TRANSFERENCIA      INTEGER,
  TIPOMOV               VARCHAR(13),          -- 'Transferencia', 'Reserva', 'Devolucao'
  ID_UND_TRANSF_ORIGEM  INTEGER,
  ID_UND_TRANSF_DESTINO INTEGER,              -- 0 or empty for an outside agency
  ID_EQUIP_ORIGEM       INTEGER,
  CONSTRAINT PK_TRANSFERENCIAS PRIMARY KEY (CODTRANSF)
);
