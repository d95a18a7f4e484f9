// The message and notice tables, Korean and English. Generated once from the
// product's text list and maintained by hand since; keep both languages in step.

#include "common/message_catalogue.h"

namespace qrv::common::catalogue_tables {

// One entry per message number: English, Korean.
const MessagePair kMessages[kMessageCount] = {
    {"Failed to intialize driver\nPlease Reinstall Quorvane",
     "드라이버 초기화 실패!\n프로그램을 다시 설치하여 주시기 바랍니다"},  // 0
    {"Illegal IP address!",
     "IP 주소 오류!"},  // 1
    {"Illegal DNS address!",
     "DNS 주소 오류!"},  // 2
    {"Enter a Profile name",
     "프로파일 이름을 입력하세요"},  // 3
    {"Error on writing registry!",
     "레지스트리 기록 오류!"},  // 4
    {"Enter a Network name(SSID)",
     "무선네트워크 이름을 입력하세요"},  // 5
    {"Delete profile \"%s\"?",
     "프로파일 \"%s\" 을(를) 삭제하시겠습니까?"},  // 6
    {"Profile is not exist.",
     "프로파일이 존재하지 않습니다."},  // 7
    {"Another exists with this profile name.\nOverwrite it?",
     "저장할려는 프로파일 이름으로 다른 프로파일이 존재합니다\n\n덮어 쓰시겠습니까?"},  // 8
    {"No stored profile",
     "저장된 프로파일이 없습니다"},  // 9
    {"Tahoma",
     "굴림"},  // 10
    {"Profile is damaged\nCan't process further.",
     "프로파일이 손상되어 더 이상 진행할 수 없습니다"},  // 11
    {"Setting Wireless Network...",
     "무선 네트워크 설정 중"},  // 12
    {"Retry to set Wireless Network...",
     "무선 네트워크 다시 설정 중"},  // 13
    {"Setting TCP/IP...",
     "TCP/IP 설정 중"},  // 14
    {"Error on setting wireless network.",
     "무선 네트워크 설정 중 오류가 발생하였습니다"},  // 15
    {"Error on setting TCP/IP.",
     "TCP/IP 설정 중 오류가 발생하였습니다"},  // 16
    {"Failed to set wireless network.",
     "무선 네트워크 연결이 실패하였습니다"},  // 17
    {"Device error(TCP/IP)",
     "장치 오류(TCP/IP)"},  // 18
    {"The network password needs to be 40bits or 104bits depending on your network configuration.\nThis can be entered as 5 or 13 ascii characters or 10 or 26 hexadecimal characters.",
     "네트워크 암호는 네트워크 구성에 따라 40비트 또는 104비트가 되어야합니다.\n5자나 13자의 ascii문자 또는 10자나 26자의 16진수 문자를 입력할 수 있습니다."},  // 19
    {"The Device is removed.\nWireless scan function is disabled.",
     "장치가 제거되었습니다\n네트워크 검색을 제외하고 계속 진행할 수 있습니다"},  // 20
    {"Profile Name",
     "프로파일 이름"},  // 21
    {"Network Name",
     "네트워크 이름"},  // 22
    {"RSSI",
     "신호강도"},  // 23
    {"IP Type",
     "종류"},  // 24
    {"IP Address",
     "IP 주소"},  // 25
    {"DHCP (Auto-IP)",
     "DHCP (IP 자동 설정중)"},  // 26
    {"Preparing to apply",
     "설정 적용 준비중"},  // 27
    {"Stopped",
     "중지됨"},  // 28
    {"In use",
     "사용중"},  // 29
    {"Network Name",
     "무선네트워크 이름"},  // 30
    {"Registered Profile",
     "등록된 프로파일"},  // 31
    {"Ch.",
     "채널"},  // 32
    {"Auto",
     "자동"},  // 33
    {"Don't use",
     "사용 안함"},  // 34
    {"Open",
     "개방 모드"},  // 35
    {"Shared",
     "공유 모드"},  // 36
    {"Unavailable",
     "사용불가"},  // 37
    {"Releasing DHCP address",
     "DHCP 주소 해제 중"},  // 38
    {"Acquiring DHCP Lease",
     "DHCP Lease 수신 중"},  // 39
    {"Failed to acquire DHCP Lease",
     "DHCP Lease 수신 실패 (네트워크 사용 불가)"},  // 40
    {"DHCP can't be used in Adhoc Construct mode",
     "Adhoc을 구성하는 경우 자동 IP 설정은 사용할 수 없습니다"},  // 41
    {"IP conflicts with other device in system.",
     "시스템의 다른 장치와 IP가 충돌하여 사용할 수 없습니다"},  // 42
    {"Static IP address is conflicted with other system's IP",
     "시스템의 고정 IP주소가 충돌합니다"},  // 43
    {"Enable/Disable auto-switching with mouse click or space key",
     "자동스위칭 사용여부. 클릭 혹은 스페이스키로 선택가능합니다"},  // 44
    {"This column shows which profile is used currently",
     "현재 사용하고 있는 프로파일을 나타냅니다"},  // 45
    {"This column shows AP or Adhoc network selected in profile",
     "AP 혹은 Adhoc이 프로파일에서 사용됨을 나타냅니다"},  // 46
    {"IEEE 802.11 mode(a/b/g)",
     "802.11 모드를 나타냅니다"},  // 47
    {"This column shows profile name",
     "설정된 프로파일의 이름을 나타냅니다"},  // 48
    {"This column shows Network name(SSID)",
     "무선네트워크의 이름을 나타냅니다"},  // 49
    {"This column shows current RSSI of wireless network",
     "설정된 무선네트워크의 현재 신호강도를 나타냅니다"},  // 50
    {"This column checks the profile matches current system setting",
     "현재의 설정사항과 같은 프로파일을 나타냅니다"},  // 51
    {"This column shows profile name",
     "설정된 프로파일의 이름을 나타냅니다"},  // 52
    {"This column shows Manual IP or DHCP setting",
     "수동 IP설정 혹은 자동 IP설정을 나타냅니다"},  // 53
    {"This column shows IP Address in profile",
     "프로파일에서 설정된 IP주소를 나타냅니다"},  // 54
    {"Can't delete the profile that is used currently",
     "사용중인 프로파일은 삭제할 수 없습니다"},  // 55
    {"IP Support is completed for \"%s\"",
     "\"%s\"에 대한 IP 지원기능이 완료되었습니다"},  // 56
    {"Wireless mode is mismatch to current device ",
     "프로파일의 무선 모드 사용 불가능"},  // 57
    {"Can't acquire ip information(Check the device)",
     "IP 정보를 얻을 수 없습니다(장치 이상)"},  // 58
    {"Can't acquire the priority of device",
     "장치의 우선순위를 얻을 수 없습니다"},  // 59
    {"The System uses this device for network mainly",
     "시스템에서 이 장치를 가장 우선하여 사용합니다"},  // 60
    {"The system uses other device for network mainly",
     "시스템에서 다른 장치를 가장 우선하여 사용합니다"},  // 61
    {"The profile and device is mismatched",
     "프로파일에서 설정된 내용과 장치가 맞지 않습니다"},  // 62
    {"Device priority is adjusted by linkspeed(Highest priority)",
     "연결속도에 의해 우선순위가 관리됩니다(최상위 우선순위)"},  // 63
    {"Device priority is adjusted by linkspeed(Low priority)",
     "연결속도에 의해 우선순위가 관리됩니다(우선순위 낮음)"},  // 64
    {"Applying profile(Device is in use)",
     "프로파일 진행중입니다 (장치 사용중)"},  // 65
    {"Analyzing network for automatic switching(Max 30Sec)",
     "자동스위칭을 위해 네트워크를 분석하고 있습니다.(최대 30초)"},  // 66
    {"Wait for processing",
     "잠시만 기다려 주십시요"},  // 67
    {nullptr, nullptr},  // 68: no text of its own; answered with the fallback
    {"Disabled with restricted user",
     "제한된 계정에서는 사용할 수 없습니다"},  // 69
    {"This profile doesn't seem to match with current network.\nContinue anyway?",
     "이 프로파일을 사용하면 네트워크가 동작하지 않을 수 있습니다.\n그래도 계속 진행하겠습니까?"},  // 70
    {"Device setting is changed by O/S or other, retrying",
     "O/S 및 기타 프로그램에서 장치 설정을 변경하여 다시 진행합니다"},  // 71
    {"Adhoc exists with same SSID or already used",
     "같은 이름의 AdHoc이 존재하거나 이미 사용중입니다"},  // 72
    {"Adhoc does not found",
     "연결하려는 AdHoc이 검색되지 않습니다"},  // 73
    {"Not Connected",
     "연결 되어있지 않습니다"},  // 74
    {"(Connected)",
     "(연결됨)"},  // 75
    {"(Disconnected)",
     "(연결되지 않음)"},  // 76
    {"(Powersaving)",
     "(전원 절약 상태)"},  // 77
    {"N/A",
     "없음"},  // 78
    {"Adjusting this device for other device's IP",
     "다른 장치의 IP를 위해 이 장치를 변경중입니다"},  // 79
    {"(Disconnected)",
     "(연결되지 않음)"},  // 80
    {"Not supported by device",
     "장치에서 지원되지 않음"},  // 81
    {"Resetting IP Address. (It takes some time)",
     "IP 주소 리셋 중입니다. (설정시간이 늘어납니다)"},  // 82
    {"The network keys you typed do not match.\nPlease reenter the network key in the confirmation text box.",
     "입력한 네트워크 키가 일치하지 않습니다"},  // 83
    {"Doesn't change default printer",
     "기본 프린터 설정을 변경하지 않습니다"},  // 84
    {"Illegal TCP/IP Setting or Device error",
     "설정 내용 오류 또는 비정상적인 응답"},  // 85
    {"Brenlow Electronics ©",
     "브렌로우 전자"},  // 86  // wording ours
    {"Quorvane \n: Initializing",
     "Quorvane\n: 초기화 중입니다"},  // 87
    {"[Quorvane ]\n\nBrenlow Electronics",
     "[Quorvane]\n브렌로우 노트라인 노트북\n어디서나 자유롭게 연결됩니다"},  // 88  // wording ours
    {"Quorvane (3.0107.0216.01)\nCan't use in restrict user",
     "Quorvane (3.0107.0216.01)\n제한된 계정에서는 사용할 수 없습니다"},  // 89
    {"Quorvane doens't manage the profile",
     "Quorvane가 프로파일을 관리하고 있지 않습니다"},  // 90
    {"< No Profile Using >",
     "< 사용중인 프로파일이 없음 >"},  // 91
    {"< Cable is unplugged >",
     "< 케이블이 연결되어 있지 않음 >"},  // 92
    {"Plug in cable for use",
     "케이블 연결후 사용하세요"},  // 93
    {"Add and Apply the profile",
     "프로파일을 추가/적용 하세요"},  // 94
    {"Waiting",
     "대기중"},  // 95
    {"DHCP IP",
     "자동 IP"},  // 96
    {"Manual IP",
     "수동 IP"},  // 97
    {"Quorvane \n[%s]\nWireless Connected(%s)\nProfile : %s\nLinkspeed : %3.1f Mbps",
     "Quorvane \n[%s]\n무선 네트워크 연결됨(%s)\n프로파일 : %s\n연결속도 : %3.1f Mbps"},  // 98
    {"Quorvane \n[%s]\nWireless Unavailable",
     "Quorvane \n[%s]\n무선 네트워크를 사용할 수 없습니다"},  // 99
    {"Quorvane \n[%s]\nCable is plugged in\nProfile : %s",
     "Quorvane \n[%s]\n케이블 연결됨\n프로파일 : %s"},  // 100
    {"\nLinkspeed : %3.1f Mbps",
     "\n연결속도 : %3.1f Mbps"},  // 101
    {"Quorvane \n[%s]\nCable is unplugged",
     "Quorvane \n[%s]\n케이블이 연결되지 않았습니다"},  // 102
    {"(Autoconfiguring)",
     "(자동 설정 실행중)"},  // 103
    {"Failed to connect driver",
     "드라이버 연결이 실패하였습니다"},  // 104
    {"Device is not connect",
     "장치가 연결되어 있지 않습니다"},  // 105
    {"Deactivate Quorvane(&S)",
     "다른 무선 유틸리티 사용(&S)"},  // 106
    {"Activate Quorvane(&S)",
     "무선네트워크 관리 활성화(&S)"},  // 107
    {"Adjusting Other Device's IP",
     "다른 장치의 IP를 변경중입니다."},  // 108
    {"Quorvane Help",
     "Quorvane 도움말"},  // 109
    {"%s\\QRV_Eng.chm",
     "%s\\QRV_Kor.chm"},  // 110
    {"Help file is not found",
     "도움말 파일이 없습니다"},  // 111
    {"Illegal Driver Version\nReinstall Quorvane",
     "드라이버 버전이 틀립니다.\n프로그램을 다시 설치하시기 바랍니다."},  // 112
    {"Animation Effect(&A)",
     "애니메이션 효과 사용하기(&E)"},  // 113
    {"Close(&C)",
     "닫기(&C)"},  // 114
    {"Other profile is processing this device.",
     "다른 프로파일이 이 장치를 변경하고 있습니다."},  // 115
    {"Quorvane\nNo available devices on system",
     "Quorvane\n사용가능한 장치가 없습니다"},  // 116
    {"Another Wireless Client sets this device",
     "다른 프로그램에서 무선 네트워크를 설정하였습니다."},  // 117
};

// One entry per notice number: English popup, English balloon, Korean popup, Korean balloon.
const NoticeForms kNotices[kNoticeCount] = {
    {"Profile \n\"%s\"\nis saved successfully!",
     "Profile \"%s\" is saved successfully",
     "프로파일\n\"%s\"\n저장되었습니다!",
     "프로파일 \"%s\" 저장되었습니다"},  // 0
    {"Wireless connected to\n\n%s",
     "Wireless connected to\n(%s)",
     "무선 네트워크에 연결됨\n\n%s",
     "무선 네트워크에 연결되었습니다\n이름 : %s"},  // 1
    {"Cable is plugged in",
     "Cable is plugged in",
     "케이블이 연결되었습니다",
     "케이블이 연결되었습니다"},  // 2
    {"Wireless Network is\nUnavailable",
     "Wireless Network is Unavailable",
     "무선 네트워크를\n사용할 수 없습니다",
     "무선 네트워크를 사용할 수 없습니다"},  // 3
    {"Cable is plugged out",
     "Cable is plugged out",
     "네트워크 케이블이\n연결되어 있지 않습니다",
     "네트워크 케이블이 연결되어 있지 않습니다"},  // 4
    {"Profile Conversion is\ncompleted",
     "Profile Conversion is completed",
     "프로파일 변환이\n완료되었습니다",
     "프로파일 변환이 완료되었습니다"},  // 5
    {"Apply the profile\n\"%s\"\nis completed!",
     "Apply the profile \"%s\" is completed!",
     "프로파일\n\"%s\"\n적용이 완료되었습니다!",
     "프로파일 \"%s\" 적용이 완료되었습니다!"},  // 6
    {"Wireless network is reconfigured\n\n%s",
     "Wireless network is reconfigured\n(%s)",
     "무선 네트워크가 재설정됨\n\n%s",
     "무선 네트워크가 재설정되었습니다.\n이름 : %s"},  // 7
    {"Cable is plugged in\n\nAnalyzing network",
     "Cable is plugged in. Analyzing network",
     "케이블이 연결되었습니다\n\n네트워크를 분석합니다",
     "케이블이 연결되었습니다. 네트워크를 분석합니다"},  // 8
};

}  // namespace qrv::common::catalogue_tables
