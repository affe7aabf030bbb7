; The setup program of Ravelin 3: the programs and the installation folder
; into a folder the user chooses, the machine part of the settings, and an
; uninstaller that takes away what the setup put there.
;
;   makensis -DVERSION=3.1.0 -DSTAGE=<folder> -DOUTFILE=<Ravelin3-Setup.exe>
;            [-DSIGN_COMMAND="<command with %1 for the file>"] ravelin3.nsi
;
; STAGE holds the installation folder as it is to be installed (built by
; build_installer.py); files.nsh, unfiles.nsh and undirs.nsh beside this
; script, written by the same script, list its files and folders, so the
; uninstaller removes exactly what the setup installed.

Unicode true
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifndef VERSION
  !error "VERSION is not set (the project's version, from CMake)"
!endif
!ifndef STAGE
  !error "STAGE is not set (the folder to install)"
!endif
!ifndef OUTFILE
  !define OUTFILE "Ravelin3-Setup.exe"
!endif

!define PRODUCT "Ravelin 3"
!define SETTINGS_KEY "Software\Ravelin3\Settings"
!define PRODUCT_KEY "Software\Ravelin3"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ravelin3"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; The programs are 32-bit, as the Notes clients they talk to; the settings
; they read live in the 32-bit view of the registry, which this 32-bit setup
; writes.
InstallDir "$PROGRAMFILES32\Ravelin3"
; An installed version is upgraded in place.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" ""

; Code signing: with SIGN_COMMAND set, the finished setup and its uninstaller
; are handed to that command ("%1" is the file), e.g.
;   -DSIGN_COMMAND="osslsigncode sign -pkcs12 cert.p12 -readpass pass.txt -in %1 -out %1.signed && mv %1.signed %1"
!ifdef SIGN_COMMAND
  !finalize '${SIGN_COMMAND}'
  !uninstfinalize '${SIGN_COMMAND}'
!endif

!define MUI_ABORTWARNING
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${PRODUCT_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "SetupLanguage"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The language page offers these two; the choice becomes the programs'
; "Language" (1033 English, 1031 German).
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_RESERVEFILE_LANGDLL

Function .onInit
  SetRegView 32
  ; "/LANGUAGE=1031" chooses German without the page (for /S installs).
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/LANGUAGE=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "1031"
    ${OrIf} $R1 == "1033"
      StrCpy $LANGUAGE $R1
      Goto chosen
    ${EndIf}
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
  chosen:
FunctionEnd

Function un.onInit
  SetRegView 32
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Ravelin" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  SetOverwrite on
  !include "files.nsh"

  ; The machine part of the settings the programs read.
  WriteRegStr HKLM "${SETTINGS_KEY}" "MainDir" "$INSTDIR\"
  WriteRegDWORD HKLM "${SETTINGS_KEY}" "Language" $LANGUAGE
  WriteRegStr HKLM "${SETTINGS_KEY}" "CheckFirst" "1"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Ravelin31.exe"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  !include "unfiles.nsh"
  ; The settings tool rewrites the resource file of the current language
  ; (ENCRYPT, DECRYPT): Res<language>.rv3 beside the installed ones.
  Delete "$INSTDIR\Res????.rv3"
  Delete "$INSTDIR\Uninstall.exe"
  !include "undirs.nsh"
  RMDir "$INSTDIR"
  ; The machine part goes; each user's settings and maps stay.
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegValue HKLM "${PRODUCT_KEY}" "SetupLanguage"
  DeleteRegKey /ifempty HKLM "${PRODUCT_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
