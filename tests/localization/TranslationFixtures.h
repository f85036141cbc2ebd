#pragma once

#include <string>

namespace calden::test {

// A small master file: English listed as the only language, a caption, two messages told
// apart only by resId, a control by name and an About item.
inline const std::string kMasterFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<localization>
  <general><languages><language lcid="1033" code="en">English</language></languages></general>
  <ActiveXList>
    <ActiveX classname="MainWindow" id="main">
      <Title><locale code="en">Calden</locale></Title>
      <Control name="IDOK"><Text><locale code="en">OK</locale></Text></Control>
      <Control name="IDCANCEL"><Text><locale code="en">Cancel</locale></Text></Control>
      <Empty><locale code="en"></locale></Empty>
    </ActiveX>
  </ActiveXList>
  <UserMessages>
    <Message resId="102"><locale code="en">No Project</locale></Message>
    <Message resId="105"><locale code="en">Projects</locale></Message>
  </UserMessages>
  <StringList><AboutFile><locale code="en">About_en.htm</locale></AboutFile></StringList>
</localization>
)";

// The German file for it: the messages in the other order, without an id to tell them apart.
inline const std::string kGermanFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<localization>
  <general><languages><language lcid="1031" code="de">Deutsch</language></languages></general>
  <ActiveXList>
    <ActiveX classname="MainWindow" id="main">
      <Title><locale code="de">Calden DE</locale></Title>
      <Control name="IDCANCEL"><Text><locale code="de">Abbrechen</locale></Text></Control>
      <Control name="IDOK"><Text><locale code="de">OK DE</locale></Text></Control>
      <Empty><locale code="de"></locale></Empty>
    </ActiveX>
  </ActiveXList>
  <UserMessages>
    <Message resId="105"><locale code="de">Projekte</locale></Message>
    <Message resId="102"><locale code="de">Kein Projekt</locale></Message>
  </UserMessages>
</localization>
)";

inline const std::string kFrenchFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<localization>
  <general><languages><language lcid="1036" code="fr">Français</language></languages></general>
  <ActiveXList>
    <ActiveX classname="MainWindow" id="main">
      <Title><locale code="fr">Calden FR</locale></Title>
    </ActiveX>
  </ActiveXList>
</localization>
)";

} // namespace calden::test
