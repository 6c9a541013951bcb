#pragma once
// FilterGraph: the renderer library's decode chain (its TGraph record) copied into the
// player's own types, connections named by the stage they reach. Pure; any thread.
#include <QString>
#include <QStringList>

#include <vector>

struct TGraphFilterInfo {
  QString name, kind, description, module;
  int inputs = 0, outputs = 0;
  QStringList downstream;  // names of the stages the connected output pins feed
};

// The filters of a record from CQXPlayerVideo::GetGraph, in its order; empty for nullptr.
// Connections that point outside the record are dropped.
std::vector<TGraphFilterInfo> ReadFilterGraph(const void *graph);
