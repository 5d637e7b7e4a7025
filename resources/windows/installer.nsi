; The Windows installer: per user, without administrator rights, into the user's own programs
; folder. Built by scripts/windows.sh, which passes VERSION, STAGE (the program's folder),
; OUTFILE, ICON and UNINSTALL_FILES (the Delete lines of exactly what is installed).
Unicode true
; Debian's 64-bit Wine, like 64-bit Windows, runs the 64-bit stub.
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define APPNAME "Tevuna桌面日历"
!define EXE "tevuna.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tevuna"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${APPNAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APPNAME}"
; An upgrade goes where the earlier version is, and so finds its notes.
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel user
ShowInstDetails nevershow
BrandingText "${APPNAME} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=2052 "FileDescription" "${APPNAME} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Tevuna"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "现在启动 ${APPNAME}"
!define MUI_UNCONFIRMPAGE_TEXT_TOP "将从电脑上删除 ${APPNAME} 程序。您的记事和图片（Data 等文件夹）会保留在 $INSTDIR 中。"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; The reminders without a window keep the program open; they are ended first (an earlier
; version without the option just prints its usage).
!macro StopReminders
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    ExecWait '"$INSTDIR\${EXE}" --stop-reminders'
  ${EndIf}
!macroend

; A running calendar keeps its program open: the copy would fail half way. A process that was
; just asked to end is given five seconds to do so. Sets $R0 to 1 when it still runs.
!macro CheckRunning
  StrCpy $R0 0
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    StrCpy $R1 0
    ${Do}
      ClearErrors
      FileOpen $0 "$INSTDIR\${EXE}" a
      ${IfNot} ${Errors}
        FileClose $0
        ${Break}
      ${EndIf}
      IntOp $R1 $R1 + 1
      ${If} $R1 >= 50
        StrCpy $R0 1
        ${Break}
      ${EndIf}
      Sleep 100
    ${Loop}
  ${EndIf}
!macroend

Section "${APPNAME}"
  SetOutPath "$INSTDIR"
  !insertmacro StopReminders
  !insertmacro CheckRunning
  ${If} $R0 = 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "${APPNAME} 正在运行。请先关闭日历窗口（或从它的菜单选择“退出程序”），再运行安装程序。" /SD IDOK
    Abort "${APPNAME} 正在运行"
  ${EndIf}
  File /r "${STAGE}\*.*"
  ; The program keeps its notes beside itself when this folder exists (it is the user's own).
  CreateDirectory "$INSTDIR\Data"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "Tevuna"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" "$0"
  ; Reminders that were on go on with the new version at once, not only from the next logon.
  ReadRegStr $0 HKCU "${RUN_KEY}" "TevunaReminders"
  ${If} $0 != ""
    Exec '"$INSTDIR\${EXE}" --remind'
  ${EndIf}
SectionEnd

Section "Uninstall"
  !insertmacro StopReminders
  !insertmacro CheckRunning
  ${If} $R0 = 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "${APPNAME} 正在运行。请先关闭日历窗口（或从它的菜单选择“退出程序”），再卸载。" /SD IDOK
    Abort "${APPNAME} 正在运行"
  ${EndIf}
  ; Only what the installer put here: the notes, pictures and settings the program wrote stay.
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${APPNAME}.lnk"
  ; Logon entries would start a program that is gone.
  DeleteRegValue HKCU "${RUN_KEY}" "TevunaReminders"
  DeleteRegValue HKCU "${RUN_KEY}" "TevunaDailyWallpaper"
  DeleteRegKey HKCU "${UNINST_KEY}"
  ; Empty only when the user kept nothing here.
  RMDir "$INSTDIR\Data"
  RMDir "$INSTDIR"
SectionEnd
