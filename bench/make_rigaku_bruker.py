#!/usr/bin/env python3
"""Writes N-point Rigaku RAS, Rigaku RASX and Bruker BRML files for the
format benchmarks: a coupled scan with random counts.

    python3 make_rigaku_bruker.py DIR N
"""
import random
import sys
import zipfile

folder, n = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
counts = [rng.randint(0, 100000) for _ in range(n)]

header = ('*RAS_DATA_START\r\n*RAS_HEADER_START\r\n*FILE_SAMPLE "bench"\r\n'
          '*MEAS_SCAN_AXIS_X "2-Theta/Omega"\r\n*MEAS_SCAN_SPEED "1"\r\n*MEAS_SCAN_SPEED_UNIT "deg/min"\r\n'
          '*MEAS_DATA_COUNT "%d"\r\n*RAS_HEADER_END\r\n*RAS_INT_START\r\n' % n)
rows = ''.join('%.4f %d.0000 1.0000\r\n' % (5 + i * 0.0001, c) for i, c in enumerate(counts))
with open(folder + '/pattern.ras', 'w', newline='') as f:
    f.write(header + rows + '*RAS_INT_END\r\n*RAS_DATA_END\r\n')

profile = '\ufeff' + ''.join('%.4f\t%d\t1\r\n' % (5 + i * 0.0001, c) for i, c in enumerate(counts))
with zipfile.ZipFile(folder + '/pattern.rasx', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('Data0/Profile0.txt', profile.encode('utf-8'))
    z.writestr('Data0/MesurementConditions0.xml',
               '<MeasurementConditions><ScanInformation><AxisName>TwoThetaOmega</AxisName>'
               '<DataCount>%d</DataCount></ScanInformation></MeasurementConditions>' % n)
    z.writestr('root.xml', '<Root Version="1.1.0.0" />')

datums = ''.join('      <Datum>1,1,%.4f,%.5f,%d</Datum>\r\n' % (5 + i * 0.0001, 2.5 + i * 0.00005, c)
                 for i, c in enumerate(counts))
raw = ('<?xml version="1.0"?>\r\n<RawData><DataRoutes><DataRoute><ScanInformation ScanName="LockedCoupled">'
       '<MeasurementPoints>%d</MeasurementPoints><ScanAxes>'
       '<ScanAxisInfo AxisName="TwoTheta"><Start>5</Start><Increment>0.0001</Increment></ScanAxisInfo>'
       '<ScanAxisInfo AxisName="Theta"><Start>2.5</Start><Increment>0.00005</Increment></ScanAxisInfo>'
       '</ScanAxes></ScanInformation>\r\n' % n) + datums + '</DataRoute></DataRoutes></RawData>'
with zipfile.ZipFile(folder + '/pattern.brml', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('experimentCollection.xml', '<ExperimentCollection />')
    z.writestr('Experiment0/RawData0.xml', raw)
