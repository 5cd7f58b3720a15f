// XML-based fixtures: BRML RawData members, RASX measurement conditions and
// profiles, XRDML documents. Shared by the reader tests and the truncation
// table; the zip around BRML and RASX members is in formats/zip_fixture.h.
#pragma once

#include <string>
#include <vector>

namespace talvor::test {

namespace brml {

inline const char kViews[] = R"(<DataViews>
  <RawDataView xsi:type="FixedRawDataView" Start="0" Length="1" LogicName="MeasuredTime" Unit="s" />
  <RawDataView xsi:type="FixedRawDataView" Start="1" Length="1" LogicName="AbsorptionFactor" Unit="" />
  <RawDataView xsi:type="VaryingRawDataView" Start="2" Length="2"><Varying LogicName="ScanAxes">
    <FieldDefinitions FieldName="TwoTheta" /><FieldDefinitions FieldName="Theta" /></Varying></RawDataView>
  <RawDataView xsi:type="RecordedRawDataView" Start="5" Length="1" MeasuredDataIndex="0" />
  <RawDataView xsi:type="RecordedRawDataView" Start="4" Length="1" MeasuredDataIndex="1" />
</DataViews>)";

// A DataRoute of a coupled scan; datums are "time,absorption,2theta,theta,other,counts" rows.
inline std::string Route(const std::vector<std::string>& datums, int declared, const std::string& axes = "") {
  std::string text = R"(<DataRoute RouteFlag="Measured"><ScanInformation ScanName="LockedCoupled">)";
  text += "<MeasurementPoints>" + std::to_string(declared) + "</MeasurementPoints><TimePerStep>0.5</TimePerStep>";
  text += "<TimePerStepEffective>0.5</TimePerStepEffective>";
  text += "<ScanMode>StepScan</ScanMode><ScanAxes>";
  text += axes.empty() ? R"(<ScanAxisInfo AxisName="TwoTheta"><Start>10</Start><Increment>0.02</Increment></ScanAxisInfo>
                           <ScanAxisInfo AxisName="Theta"><Start>5</Start><Increment>0.01</Increment></ScanAxisInfo>)"
                       : axes;
  text += "</ScanAxes></ScanInformation>";
  for (const std::string& d : datums) text += "<Datum>" + d + "</Datum>";
  return text + kViews + "</DataRoute>";
}

inline std::string RawData(const std::string& routes) {
  return R"(<?xml version="1.0"?>
<RawData xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
  <MeasurementStatus>Measured</MeasurementStatus>
  <TimeStampStarted>2015-06-04T11:30:38.8138945-05:00</TimeStampStarted>
  <DataRoutes>)" + routes + R"(</DataRoutes>
  <FixedInformation>
    <MethodInformation><InfoData><InfoList>
      <InfoItem Name="User" Value="Lab Manager" /><InfoItem Name="SampleName" Value="Corundum" />
      <InfoItem Name="Comment" Value="standard" /></InfoList></InfoData></MethodInformation>
    <Drives><InfoData LogicName="Phi"><Position Unit="deg" Value="33.5" /></InfoData></Drives>
    <Instrument><PrimaryTracks><TrackInfoData><Radius Unit="mm" Value="280" /><MountedOptics><InfoData>
      <Tube><WaveLengthAlpha1 Value="0.55941" /><WaveLengthAlpha2 Value="0.5638" /><WaveLengthAverage Value="0.5609" />
        <WaveLengthBeta Value="0.497" /><WaveLengthRatio Value="0.5" /><TubeMaterial>Ag</TubeMaterial>
        <Generator><Voltage Value="50" /><Current Value="1" /></Generator></Tube>
    </InfoData></MountedOptics></TrackInfoData></PrimaryTracks></Instrument>
  </FixedInformation>
</RawData>)";
}

inline const std::vector<std::string> kDatums = {"1,1,10,5,7,100", "1,1,10.02,5.01,7,110", "1,1,10.04,5.02,7,120"};

}  // namespace brml

namespace rasx {

inline std::string Conditions(const std::string& axis, const std::string& count, const std::string& omega) {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MeasurementConditions>"
         "<GeneralInformation><Operator>Administrator</Operator><SampleName>Film A</SampleName>"
         "<Comment /><Memo>slow scan</Memo></GeneralInformation>"
         "<HWConfigurations><XrayGenerator><TargetName>Cu</TargetName><WaveType>Ka1</WaveType>"
         "<Current>20</Current><Voltage>40</Voltage><WavelengthKbeta>1.392246</WavelengthKbeta>"
         "<WavelengthKalpha1>1.540593</WavelengthKalpha1><WavelengthKalpha2>1.544414</WavelengthKalpha2>"
         "</XrayGenerator></HWConfigurations>"
         "<Axes><Axis Name=\"Omega\" Unit=\"deg\" Position=\"" + omega + "\" State=\"Fixed\" />"
         "<Axis Name=\"Phi\" Unit=\"deg\" State=\"Fixed\" /></Axes>"
         "<ScanInformation><AxisName>" + axis + "</AxisName><Mode>STEP</Mode><Start>20</Start><Stop>20.04</Stop>"
         "<Step>0.0200</Step><Speed>1.5</Speed><SpeedUnit>sec</SpeedUnit><IntensityUnit>counts</IntensityUnit>"
         "<StartTime>2022-11-10T17:20:52Z</StartTime><DataCount>" + count + "</DataCount></ScanInformation>"
         "<RASHeader><Pair><string>*FILE_SAMPLE</string><string>from the pairs</string></Pair>"
         "<Pair><string>*HW_XG_TARGET_NAME</string><string>Mo</string></Pair></RASHeader>"
         "</MeasurementConditions>";
}

inline const char kProfile[] = "\xEF\xBB\xBF" "20.0000\t100\t1\r\n20.0200\t200\t1\r\n20.0400\t300\t1\r\n";

}  // namespace rasx

namespace xrdml {

// A small XRDML document; data_points goes inside <dataPoints>.
inline std::string Xrdml(const std::string& data_points, const std::string& scan_axis = "Gonio",
                  const std::string& extra_scan = "") {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.5" status="Completed">
  <sample type="To be analyzed"><id>S-17</id><name>ignored</name></sample>
  <xrdMeasurement measurementType="Scan" status="Completed">
    <comment><entry>first note</entry><entry/><entry>second note</entry></comment>
    <usedWavelength intended="K-Alpha 1">
      <kAlpha1 unit="Angstrom">1.5405980</kAlpha1>
      <kAlpha2 unit="Angstrom">1.5444260</kAlpha2>
      <kBeta unit="Angstrom">1.3922500</kBeta>
      <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>
    </usedWavelength>
    <incidentBeamPath>
      <radius unit="mm">240.00</radius>
      <xRayTube id="1" name="tube"><tension unit="kV">45</tension><current unit="mA">40</current>
        <anodeMaterial>Co</anodeMaterial></xRayTube>
    </incidentBeamPath>
    <scan appendNumber="0" mode="Continuous" scanAxis=")" +
         scan_axis + R"(" status="Completed">
      <header><startTimeStamp>2016-11-03T11:08:45+01:00</startTimeStamp><author><name>machine</name></author></header>
      <dataPoints>)" +
         data_points + R"(</dataPoints>
    </scan>)" + extra_scan +
         R"(
  </xrdMeasurement>
</xrdMeasurements>
)";
}

inline const char kStartEnd[] = R"(
  <positions axis="2Theta" unit="deg"><startPosition>20.00</startPosition><endPosition>20.06</endPosition></positions>
  <positions axis="Omega" unit="deg"><startPosition>10.00</startPosition><endPosition>10.03</endPosition></positions>
  <positions axis="Phi" unit="deg"><commonPosition>12.5</commonPosition></positions>
  <commonCountingTime unit="seconds">2.000</commonCountingTime>)";

}  // namespace xrdml

}  // namespace talvor::test
