#pragma once

#include <QLatin1StringView>

// Location tags of the guarded handlers: the second line of the error report names the handler
// with one of these (each ends in a space, followed there by "at line ").
namespace errortag {

// Main window.
inline constexpr QLatin1StringView kForm1FormLoad{"in Brevora2021/08/31.Form1.Form_Load "};
inline constexpr QLatin1StringView kForm1Help{"in Brevora2021/08/31.Form1.PushButton17_Click "};
inline constexpr QLatin1StringView kForm1AddFiles{"in Brevora2021/08/31.Form1.PushButton1_Click "};
inline constexpr QLatin1StringView kForm1AddFolder{"in Brevora2021/08/31.Form1.PushButton4_Click "};
inline constexpr QLatin1StringView kForm1ClearList{"in Brevora2021/08/31.Form1.PushButton6_Click "};
inline constexpr QLatin1StringView kForm1LoadSamples{
    "in Brevora2021/08/31.Form1.PushButton7_Click "};
inline constexpr QLatin1StringView kForm1StartReducing{
    "in Brevora2021/08/31.Form1.PushButton2_Click "};

// Folder-tree scan.
inline constexpr QLatin1StringView kAddFolderScan{
    "in DavrinTitle2021/08/31.AddFolder.GetSubDirectories2016 "};

// Results window.
inline constexpr QLatin1StringView kForm2FormLoad{"in Brevora2021/08/31.Form2.Form_Load "};
inline constexpr QLatin1StringView kForm2QueryUnload{
    "in Brevora2021/08/31.Form2.Form_QueryUnload "};
inline constexpr QLatin1StringView kForm2Back{"in Brevora2021/08/31.Form2.PushButton8_Click "};
inline constexpr QLatin1StringView kForm2SaveResults{
    "in Brevora2021/08/31.Form2.PushButton6_Click "};
inline constexpr QLatin1StringView kForm2ChooseOutputFolder{
    "in Brevora2021/08/31.Form2.PushButton7_Click "};

// Every tag above, for checks over all of them.
inline constexpr QLatin1StringView kAll[] = {
    kForm1FormLoad,           kForm1Help,        kForm1AddFiles,      kForm1AddFolder,
    kForm1ClearList,          kForm1LoadSamples, kForm1StartReducing, kAddFolderScan,
    kForm2FormLoad,           kForm2QueryUnload, kForm2Back,          kForm2SaveResults,
    kForm2ChooseOutputFolder,
};

}  // namespace errortag
