// Named identifiers of the DLL's resources and of the editor page's windows and
// commands, shared by the .rc files, the code and the tests. Plain #defines so that
// the resource compiler reads them too.
#pragma once

// clang-format off
// --- Strings ----------------------------------------------------------------------
#define IDS_PAGE_TITLE            1      // "kv:wahwah"

// --- Editor page dialog -------------------------------------------------------------
#define IDD_EDITOR_PAGE           106    // template: only the two clip lights
#define IDC_CLIP_LIGHT_1          1020   // clip light of channel 1 (STATIC, SS_BITMAP)
#define IDC_CLIP_LIGHT_2          1021   // clip light of channel 2

// --- Skin bitmaps (RT_BITMAP) -------------------------------------------------------
#define IDB_BACKGROUND            103    // 428 x 330 page background
#define IDB_LED_OFF               111    // 12 x 9, dark grey
#define IDB_LED_HELD              112    // dark red
#define IDB_LED_LIT               113    // bright red
#define IDB_CYCLE_GLYPH           7500

// --- Raw images (RT_RCDATA) ---------------------------------------------------------
#define IDR_EDIT_FACE             124
#define IDR_SLIDER_THUMB          125
#define IDR_ARROW_FACE            126
#define IDR_ARROW_FACE_PRESSED    127
#define IDR_SETUP_FACE            128
#define IDR_SETUP_FACE_PRESSED    129
#define IDR_BUTTON_FACE           130
#define IDR_BUTTON_FACE_PRESSED   131
#define IDR_HELP_FACE             132
#define IDR_HELP_FACE_PRESSED     133
#define IDR_BYPASS_FACE           134
#define IDR_BYPASS_FACE_PRESSED   135
#define IDR_INPUT_METER_LIT       136
#define IDR_INPUT_METER_UNLIT     137
#define IDR_SWEEP_METER_LIT       138
#define IDR_THRESHOLD_THUMB       139
#define IDR_SWEEP_METER_UNLIT     140
#define IDR_RAW_FIRST             124
#define IDR_RAW_LAST              140

// --- Editor page controls -------------------------------------------------------------
#define IDC_MODE                  10000
#define IDC_WAH_FIELD             10001
#define IDC_WAH_SLIDER            10002
#define IDC_LOWFREQ_FIELD         10003
#define IDC_LOWFREQ_SLIDER        10004
#define IDC_LOWQ_FIELD            10005
#define IDC_LOWGAIN_FIELD         10006
#define IDC_HIGHFREQ_FIELD        10007
#define IDC_HIGHFREQ_SLIDER       10008
#define IDC_HIGHQ_FIELD           10009
#define IDC_HIGHGAIN_FIELD        10010
#define IDC_TEMPO_FIELD           10011
#define IDC_TEMPO_SLIDER          10012
#define IDC_ATTACK_FIELD          10013
#define IDC_ATTACK_SLIDER         10014
#define IDC_THRESHOLD_FIELD       10015
#define IDC_THRESHOLD_SLIDER      10016
#define IDC_RELEASE_FIELD         10019
#define IDC_RELEASE_SLIDER        10020
#define IDC_OUTPUT_FIELD          10021
#define IDC_OUTPUT_SLIDER         10022
#define IDC_SWEEP_METER           10023
#define IDC_INPUT_METER_LEFT      10024
#define IDC_INPUT_METER_RIGHT     10025
#define IDC_PEAK_READOUT          10026
#define IDC_MIX_FIELD             10027
#define IDC_MIX_SLIDER            10028
#define IDC_BYPASS                10110
#define IDC_UNDO                  10111
#define IDC_SETUP                 10112
#define IDC_SETUP_MENU            10113
#define IDC_RESET                 10114
#define IDC_PRESETS               10115
#define IDC_HELP_BUTTON           10116

// --- Setup menu commands ----------------------------------------------------------------
#define IDM_SETUP_A               10502
#define IDM_SETUP_B               10503
#define IDM_COPY_TO_OTHER         10504
#define IDM_COPY_FROM_OTHER       10505

// --- Page window: engine notification and timer ---------------------------------------
#define IDC_ENGINE_NOTIFY         32700  // command identifier the engine posts with
#define IDT_REFRESH               1      // the 75 ms refresh timer

// --- Preset dialogs, context menu and icons -----------------------------------------

#define IDD_PRESET_MANAGER 503
#define IDD_ADD_PRESET 504
#define IDD_RENAME_PRESET 505
#define IDD_NEW_BANK 506
#define IDM_PRESET_CONTEXT 511  // its first popup is the Preset Manager's context menu

#define IDI_PRESET_ROOT 506           // the tree's root and the Manager's small icon
#define IDI_PRESET 231
#define IDI_PRESET_BANK 236
#define IDI_PRESET_BANK_SELECTED 235

// Preset Manager buttons (also the context menu's commands) and dialog fields.
#define IDC_PRESET_IMPORT 1500
#define IDC_PRESET_ADD 1501
#define IDC_PRESET_RENAME 1502
#define IDC_PRESET_UPDATE 1503
#define IDC_PRESET_DELETE 1504
#define IDC_PRESET_TREE 1510
#define IDC_PRESET_NAME 1511   // name field of the Add and Rename dialogs
#define IDC_PRESET_EXPORT 1512
#define IDC_PRESET_BANK 1513   // bank combo of Add, bank field of New bank
#define IDC_PRESET_CANCEL 1514 // the "Cancel" button, not IDCANCEL (Esc, close box)

// The "Presets" button's menu (preset items use the preset's id; its "Update Preset"
// item is the Preset Manager's Update command).
#define IDM_PRESET_MANAGER 10500
#define IDM_ADD_PRESET 10501
#define IDM_UPDATE_PRESET IDC_PRESET_UPDATE
// clang-format on
