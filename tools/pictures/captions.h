#pragma once

// Captions of the localised buttons, per picture folder: the three top buttons (undelete,
// partition recovery, raw recovery), then the home page's start-scan and resume-recovery buttons.
struct captions_s {
  const char* code;
  const char* text[5];
};

inline const captions_s button_captions[] = {
    {"en", {"Undelete Files", "Partition Recovery", "Raw Recovery", "Start Scan", "Resume Recovery"}},
    {"de", {"Dateien retten", "Partitionen retten", "Rohdaten-Suche", "Suche starten", "Suche fortsetzen"}},
    {"fr", {"Récupérer fichiers", "Récupérer partitions", "Analyse brute", "Lancer l'analyse", "Reprendre"}},
    {"es",
     {"Recuperar archivos", "Recuperar particiones", "Búsqueda profunda", "Iniciar análisis", "Reanudar"}},
    {"it",
     {"Recupera file", "Recupera partizioni", "Ricerca profonda", "Avvia scansione", "Riprendi recupero"}},
    {"nl",
     {"Bestanden herstellen", "Partities herstellen", "Diepe scan", "Scan starten", "Herstel hervatten"}},
    {"pt",
     {"Recuperar arquivos", "Recuperar partições", "Busca profunda", "Iniciar busca", "Retomar recuperação"}},
    {"cn", {"恢复删除文件", "分区恢复", "深度恢复", "开始扫描", "继续恢复"}},
    {"hk", {"恢復刪除檔案", "分割區恢復", "深度恢復", "開始掃描", "繼續恢復"}},
    {"jp", {"削除ファイル復元", "パーティション復元", "ディープ復元", "スキャン開始", "復元を再開"}},
};
