# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer of the three programs, made by makensis (Debian's nsis)
# through the build's target windows-installer, which defines:
#   VERSION  the project's version, as in CMake's project()
#   STAGE    the folder with the stripped programs and the texts (CR LF)
#   ICON     the installer's .ico (the assistant's)
#   OUTFILE  the installer to write
# It installs for all users into Program Files\Quillbridge, with the Start
# menu's entries (Quillbridge Assistant first: the program people start), one
# in the list of installed programs, and an uninstaller. The last page offers
# to start the assistant. "/S" installs silently; "/D=FOLDER" (last) chooses
# the folder.

Unicode true
# The programs are 64-bit; so is the installer, which runs where they run.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbridge"

Name "Quillbridge ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quillbridge"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Quillbridge ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Quillbridge"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Quillbridge ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "Corvane IT"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

# The licence asks for no consent to use the program: the page informs
# and goes on with Next.
!define MUI_LICENSEPAGE_TEXT_TOP "Quillbridge is free software, under the GNU General Public License."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You need not accept the licence to use Quillbridge. It says what you may do when you copy, change or pass it on."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillbridge-assistant.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillbridge Assistant"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Quillbridge"
  SetOutPath "$INSTDIR"
  File "${STAGE}\quillbridge-assistant.exe"
  File "${STAGE}\quillbridge.exe"
  File "${STAGE}\quillbridge-cli.exe"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\THIRD-PARTY-NOTICES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  # The Start menu sorts by name: "Quillbridge Assistant" comes before
  # "Quillbridge EML Converter", the window that writes .eml files (an
  # earlier version named it "Quillbridge").
  Delete "$SMPROGRAMS\Quillbridge.lnk"
  CreateShortcut "$SMPROGRAMS\Quillbridge Assistant.lnk" "$INSTDIR\quillbridge-assistant.exe" "" \
    "$INSTDIR\quillbridge-assistant.exe" 0 SW_SHOWNORMAL "" "Move your IncrediMail mail to Thunderbird, Gmail or a folder"
  CreateShortcut "$SMPROGRAMS\Quillbridge EML Converter.lnk" "$INSTDIR\quillbridge.exe" "" "$INSTDIR\quillbridge.exe" 0 \
    SW_SHOWNORMAL "" "Convert an IncrediMail message store into .eml files"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillbridge"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Corvane IT"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillbridge-assistant.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\quillbridge-assistant.exe"
  Delete "$INSTDIR\quillbridge.exe"
  Delete "$INSTDIR\quillbridge-cli.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: what the user put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quillbridge Assistant.lnk"
  Delete "$SMPROGRAMS\Quillbridge EML Converter.lnk"
  Delete "$SMPROGRAMS\Quillbridge.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
